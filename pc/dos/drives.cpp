/*
 * Turns DOS paths into host names beneath mounted directories and opens those names through the
 * descriptor taken when the drive was mounted. resolve strips the drive letter, lets components
 * cut the path into checked names with ".." already applied, then walks them downwards, asking
 * find_entry for each host spelling and opening what it found to see where the next name belongs.
 * The result is only text, so a caller opens it again through Drives::open.
 */
#include "pc/dos/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Separators need no entry in the list, as components has split on them already. A colon is
// refused, so "1:X", where "1" is no drive letter and the prefix stays on, is an invalid name on a
// mounted A:.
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

// The host spelling of `name` in the directory `dir`: the exact name
// when present, otherwise the smallest case-insensitive match, so the
// choice does not depend on the order the directory lists its entries.
std::optional<std::string> find_entry(int dir, const std::string& name)
{
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    // Opened afresh through ".", because `dir` may be an O_PATH descriptor, which cannot be
    // listed, and because closedir closes the descriptor it was given, which must not be the
    // caller's.
    int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    DIR* entries = ::fdopendir(listing);
    // fdopendir takes over the descriptor only when it succeeds, so on failure it is closed here.
    if (!entries) {
        ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(entries)) {
        std::string_view found = entry->d_name;
        if (found == "." || found == "..") continue;
        // Compared by bytes, where capitals sort first: of "Readme" and "README", a search for
        // "readme" gives "README".
        if (same_name(found, name) && (!best || found < *best)) best = std::string(found);
    }
    ::closedir(entries);
    return best;
}

// DOS stores "READ.ME." and "READ.ME  " as READ.ME.
std::string_view stored_name(std::string_view name)
{
    std::size_t end = name.find_last_not_of(". ");
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// The names of a path, with "." and ".." applied; ".." above the root is
// a path that is not found, as DOS has it.
std::vector<std::string> components(std::string_view path, ResolveFailure& failure)
{
    std::vector<std::string> parts;
    failure = ResolveFailure::none;
    while (!path.empty()) {
        std::size_t end = path.find_first_of("\\/");
        std::string_view part = path.substr(0, end);
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        // Empty parts come from leading, doubled or trailing separators, so "\A\\B\" gives the
        // same names as "A\B".
        if (part.empty() || part == ".") continue;
        if (!valid_name(part)) {
            failure = ResolveFailure::invalid_name;
            return {};
        }
        // Applied to the text alone, before anything is looked up: "X\..\Y" is just "Y", whether
        // or not X exists. It must come before stored_name, which would strip ".." to nothing.
        if (part == "..") {
            if (parts.empty()) {
                failure = ResolveFailure::path_not_found;
                return {};
            }
            parts.pop_back();
            continue;
        }
        std::string_view stored = stored_name(part);
        if (stored.empty()) { // "...", " ": no name at all
            failure = ResolveFailure::invalid_name;
            return {};
        }
        parts.emplace_back(stored);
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
    case ResolveFailure::path_not_found: return "path not found";
    case ResolveFailure::link_loop: return "symlink loop";
    }
    return "";
}

namespace {

std::set<std::pair<dev_t, ino_t>>& refused_everywhere()
{
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
}

} // namespace

void refuse_in_every_drive(dev_t device, ino_t inode)
{
    refused_everywhere().insert({device, inode});
}

bool Drives::refused(dev_t device, ino_t inode) const
{
    // Both sets are consulted at each call, so an entry added after mounting counts too.
    return refused_.count({device, inode}) != 0 || refused_everywhere().count({device, inode}) != 0;
}

void Drives::mount(char letter, const fs::path& host_dir, Protection protection)
{
    auto index = drive_index(letter);
    if (!index) throw std::invalid_argument(std::string("not a drive letter: ") + letter);
    UniqueFd descriptor(::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor) throw std::system_error(errno, std::generic_category(), host_dir.string());
    // Only for showing: every operation goes through the descriptor.
    std::error_code error;
    fs::path root = fs::canonical(host_dir, error);
    if (error) throw std::system_error(error, host_dir.string());
    // Stored only after both steps above succeeded, so a failed mount leaves an earlier one of
    // this letter in place. Replacing one closes its descriptor.
    drives_[*index] = Drive{std::move(root), std::move(descriptor), protection};
}

const Drives::Drive* Drives::drive(char letter) const
{
    auto index = drive_index(letter);
    if (!index || !drives_[*index]) return nullptr;
    return &*drives_[*index];
}

const fs::path* Drives::root(char letter) const
{
    const Drive* found = drive(letter);
    return found ? &found->root : nullptr;
}

int Drives::root_descriptor(char letter) const
{
    const Drive* found = drive(letter);
    return found ? found->descriptor.get() : -1;
}

bool Drives::write_protected(char letter) const
{
    const Drive* found = drive(letter);
    return found && found->protection == Protection::write_protected;
}

int Drives::open(char letter, std::string_view relative, int flags, mode_t mode) const
{
    const Drive* found = drive(letter);
    if (!found) {
        errno = EBADF;
        return -1;
    }
    return open_beneath(found->descriptor.get(), relative, flags, mode, walk_);
}

Resolved Drives::resolve(std::string_view dos_path) const
{
    char letter = 'A';
    if (dos_path.size() >= 2 && dos_path[1] == ':' && drive_index(dos_path[0])) {
        letter = upper(dos_path[0]);
        dos_path.remove_prefix(2);
    }
    const Drive* base = drive(letter);
    if (!base) return {{}, ResolveFailure::not_mounted, 0, {}};

    ResolveFailure failure = ResolveFailure::none;
    std::vector<std::string> parts = components(dos_path, failure);
    if (failure != ResolveFailure::none) return {{}, failure, 0, {}};

    Resolved where{base->root, ResolveFailure::none, letter, {}};
    UniqueFd directory; // where the next name is looked up, while names exist
    // Only borrowed, from the drive or from `directory`. Once it is -1 nothing further is looked
    // up, and the remaining names are taken as given.
    int lookup = base->descriptor.get();
    for (const std::string& part : parts) {
        std::optional<std::string> match = lookup >= 0 ? find_entry(lookup, part) : std::nullopt;
        const std::string& name = match ? *match : part;
        where.host /= name;
        if (!where.relative.empty()) where.relative += '/';
        where.relative += name;
        // A missing name is no failure here, since create and mkdir need it. With an empty
        // directory "Sub" on the host, "SUB\New.txt" resolves to "Sub/New.txt".
        if (!match) {
            lookup = -1;
            continue;
        }
        // Opened from the root, as every operation opens it, so a symlink
        // counts only when it leads to a place inside the drive.
        UniqueFd entry(open(letter, where.relative, O_PATH));
        if (!entry) {
            if (errno == EXDEV) return {{}, ResolveFailure::outside_drive, 0, {}};
            if (errno == ELOOP) return {{}, ResolveFailure::link_loop, 0, {}};
            lookup = -1; // ENOENT: a link that leads nowhere, as a missing name
            continue;
        }
        struct stat st;
        bool is_directory = ::fstat(entry.get(), &st) == 0 && S_ISDIR(st.st_mode);
        // A plain file leaves `directory` empty, so names after it are not looked up. The
        // assignment closes the previous directory, hence `lookup` is read anew right after.
        directory = is_directory ? std::move(entry) : UniqueFd();
        lookup = directory.get();
    }
    return where;
}

std::string Resolved::parent() const
{
    std::size_t slash = relative.rfind('/');
    // "a/b/c" gives "a/b"; "c" gives the empty string, which open_beneath takes as the root.
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string Resolved::leaf() const
{
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole string is the
    // leaf.
    return relative.substr(relative.rfind('/') + 1);
}

} // namespace pc::dos
