#include "pc/dos/dos_files.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pc::dos {

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<std::size_t> drive_index(char letter)
{
    char up = upper(letter);
    if (up < 'A' || up > 'Z') return std::nullopt;
    return static_cast<std::size_t>(up - 'A');
}

bool valid_name(std::string_view name)
{
    constexpr std::string_view refused = "\"*+,:;<=>?[]|";
    return std::none_of(name.begin(), name.end(), [&](char c) {
        return static_cast<unsigned char>(c) < 32 || refused.find(c) != std::string_view::npos;
    });
}

// DOS folds only ASCII letters; bytes above 127 must match exactly.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

// The host spelling of `name` in `dir`: the exact name when present,
// otherwise the smallest case-insensitive match, so the choice does not
// depend on the order the directory lists its entries.
std::optional<std::string> find_entry(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    if (fs::symlink_status(dir / name, ec).type() != fs::file_type::not_found && !ec) return name;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (same_name(entry, name) && (!best || entry < *best)) best = std::move(entry);
    }
    return best;
}

bool inside(const fs::path& path, const fs::path& root)
{
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// Symlinks are the only way an existing host path can lead out of the
// drive, since every component before this one was already checked.
bool stays_inside(const fs::path& host, const fs::path& root)
{
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(host, ec))) return true;
    fs::path target = fs::canonical(host, ec);
    return !ec && inside(target, root);
}

std::vector<std::string> components(std::string_view path, bool& valid)
{
    std::vector<std::string> parts;
    valid = true;
    while (!path.empty()) {
        std::size_t end = path.find_first_of("\\/");
        std::string_view part = path.substr(0, end);
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        if (part.empty() || part == ".") continue;
        if (!valid_name(part)) {
            valid = false;
            return {};
        }
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.emplace_back(part);
        }
    }
    return parts;
}

} // namespace

std::string_view describe(ResolveFailure failure)
{
    switch (failure) {
    case ResolveFailure::none: return "";
    case ResolveFailure::not_mounted: return "not mounted";
    case ResolveFailure::invalid_name: return "invalid name";
    case ResolveFailure::outside_drive: return "outside drive";
    }
    return "";
}

void Drives::mount(char letter, const fs::path& host_dir)
{
    auto index = drive_index(letter);
    if (!index) throw std::invalid_argument(std::string("not a drive letter: ") + letter);
    // Canonical, so symlink targets can be compared against it.
    fs::path root = fs::weakly_canonical(fs::absolute(host_dir));
    if (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
    roots_[*index] = std::move(root);
}

const fs::path* Drives::root(char letter) const
{
    auto index = drive_index(letter);
    if (!index || !roots_[*index]) return nullptr;
    return &*roots_[*index];
}

Resolved Drives::resolve(std::string_view dos_path) const
{
    char letter = 'A';
    if (dos_path.size() >= 2 && dos_path[1] == ':' && drive_index(dos_path[0])) {
        letter = dos_path[0];
        dos_path.remove_prefix(2);
    }
    const fs::path* base = root(letter);
    if (!base) return {{}, ResolveFailure::not_mounted};

    bool valid = true;
    std::vector<std::string> parts = components(dos_path, valid);
    if (!valid) return {{}, ResolveFailure::invalid_name};

    fs::path host = *base;
    bool existing = true; // whether `host` exists, so its entries can be matched
    for (const std::string& part : parts) {
        std::optional<std::string> match = existing ? find_entry(host, part) : std::nullopt;
        existing = match.has_value();
        host /= match ? *match : part;
        if (existing && !stays_inside(host, *base)) return {{}, ResolveFailure::outside_drive};
    }
    return {host, ResolveFailure::none};
}

} // namespace pc::dos
