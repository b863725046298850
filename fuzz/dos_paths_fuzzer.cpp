// DOS paths on arbitrary strings: Drives::resolve never gives a host path
// outside the drive it names; opening it beneath the drive's root gives
// the same file or the same error by openat2 and by the walk of one name
// at a time; and the file services that write (create, make_directory,
// open for writing), by either walk, leave everything outside the
// mounted directories and the write-protected drive as it was, whatever
// symlinks the drives hold.
//
// The temporary directory holds, for each run:
//   a/        drive A:, with files, directories and symlinks in and out
//   b/        drive B:, write-protected, with a file and a directory
//   c/        drive C:, with a symlink over to drive A:'s directory
//   outside/  what no path may reach: a directory and a file in it
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_machine.h"
#include "pc/dos/dos_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view secret = "outside the drives";

void make_symlink(const fs::path& target, const fs::path& link)
{
    std::error_code error;
    fs::create_symlink(target, link, error);
    FUZZ_CHECK(!error);
}

void lay_out(const fs::path& top)
{
    const fs::path a = top / "a";
    const fs::path c = top / "c";
    const fs::path outside = top / "outside";
    fs::create_directories(top / "b" / "Disk");
    fuzz::write_file(top / "b" / "INST1.IMG", "picture");
    make_symlink("Disk", top / "b" / "disk_link");
    fs::create_directories(a / "Dir" / "Sub");
    fs::create_directories(a / "MIXED");
    fs::create_directories(a / "mixed");
    fs::create_directories(c / "Games");
    fs::create_directories(outside / "deeper");
    fuzz::write_file(a / "FILE.TXT", "file\r\n");
    fuzz::write_file(a / "Dir" / "inner.txt", "inner\r\n");
    fuzz::write_file(c / "README", "readme\r\n");
    fuzz::write_file(outside / "secret", secret);

    make_symlink("Dir", a / "link_in");                       // inside, relative
    make_symlink(a / "Dir" / "Sub", a / "abs_in");            // absolute: refused though inside
    make_symlink("../Dir/./Sub/..", a / "MIXED" / "back");   // inside, through ".."
    make_symlink(".", a / "dot");                             // the drive itself
    make_symlink("../outside", a / "link_out");               // out, to a directory
    make_symlink(outside / "secret", a / "Dir" / "file_out"); // out, to a file
    make_symlink("..", a / "up");                             // the drive's parent
    make_symlink("../../outside", a / "Dir" / "up2");         // out, from below
    make_symlink("nowhere", a / "dangling");
    make_symlink("loop", a / "loop");
    make_symlink("../a", c / "to_a");                         // another drive
    make_symlink("Games", c / "games_link");
}

// Everything under dir, with the contents of its files.
std::map<std::string, std::string> listing(const fs::path& dir)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string contents;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            contents.assign(std::istreambuf_iterator<char>(in), {});
        }
        entries[fs::relative(entry.path(), dir).string()] = contents;
    }
    return entries;
}

bool lexically_inside(const fs::path& path, const fs::path& root)
{
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (r != root.end()) return false;
    return std::none_of(p, path.end(), [](const fs::path& part) { return part == ".." || part == "."; });
}

char drive_letter(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = path[0];
        if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z') return letter;
    }
    return 'A';
}

// Whether the path resolved: only then can the file services touch a file.
bool check_resolve(const pc::dos::Drives& drives, std::string_view path)
{
    const pc::dos::Resolved where = drives.resolve(path);
    const char letter = drive_letter(path);
    const fs::path* root = drives.root(letter);
    if (!where.ok()) {
        FUZZ_CHECK(where.host.empty());
        FUZZ_CHECK(!pc::dos::describe(where.failure).empty());
        FUZZ_CHECK((where.failure == pc::dos::ResolveFailure::not_mounted) == (root == nullptr));
        return false;
    }
    FUZZ_CHECK(root != nullptr);
    FUZZ_CHECK(lexically_inside(where.host, *root));
    std::error_code error;
    const fs::path real = fs::weakly_canonical(where.host, error);
    if (!error) FUZZ_CHECK(lexically_inside(real, *root));
    return true;
}

// Both walks reach the same file, or fail alike.
void check_walks_agree(const pc::dos::Drives& drives, const pc::dos::Resolved& where)
{
    const int root = drives.root_descriptor(where.drive);
    for (int flags : {O_PATH, O_RDONLY | O_NONBLOCK, O_PATH | O_DIRECTORY}) {
        errno = 0;
        pc::dos::UniqueFd kernel(pc::dos::open_beneath(root, where.relative, flags, 0, pc::dos::Walk::automatic));
        const int kernel_error = errno;
        errno = 0;
        pc::dos::UniqueFd walked(pc::dos::open_beneath(root, where.relative, flags, 0, pc::dos::Walk::by_component));
        const int walk_error = errno;
        FUZZ_CHECK(static_cast<bool>(kernel) == static_cast<bool>(walked));
        if (!kernel) {
            FUZZ_CHECK(kernel_error == walk_error);
            continue;
        }
        struct stat one, other;
        FUZZ_CHECK(fstat(kernel.get(), &one) == 0 && fstat(walked.get(), &other) == 0);
        FUZZ_CHECK(one.st_dev == other.st_dev && one.st_ino == other.st_ino);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fs::path top = fuzz::make_temp_directory("dos-paths");
    const std::string_view path(reinterpret_cast<const char*>(data), size);

    // The same layout for every input: laid out again after an input whose
    // writes changed it.
    static bool changed = true;
    if (changed) {
        for (const char* name : {"a", "b", "c", "outside"}) fs::remove_all(top / name);
        lay_out(top);
    }
    static const std::map<std::string, std::string> outside_before = listing(top / "outside");
    static const std::map<std::string, std::string> protected_before = listing(top / "b");

    pc::dos::Drives drives;
    drives.mount('A', top / "a");
    drives.mount('b', top / "b", pc::dos::Protection::write_protected);
    drives.mount('c', top / "c");
    FUZZ_CHECK(*drives.root('a') == top / "a");
    changed = check_resolve(drives, path);
    if (changed) check_walks_agree(drives, drives.resolve(path));
    // The writes below go by one walk or the other, as the input's length says.
    if (size % 2 == 1) drives.use_walk(pc::dos::Walk::by_component);

    pc::dos::FileServices files(drives);
    const int handle = files.open_existing(path, pc::dos::AccessMode::read_write);
    if (handle >= 0) {
        FUZZ_CHECK(files.write(handle, "written", 7) == 7);
        FUZZ_CHECK(files.close(handle) == 0);
    }
    const int created = files.create(path);
    if (created >= 0) {
        FUZZ_CHECK(files.write(created, "created", 7) == 7);
        FUZZ_CHECK(files.close(created) == 0);
    }
    files.make_directory(path);

    std::vector<std::string> top_entries;
    for (const auto& entry : fs::directory_iterator(top)) top_entries.push_back(entry.path().filename().string());
    std::sort(top_entries.begin(), top_entries.end());
    FUZZ_CHECK((top_entries == std::vector<std::string>{"a", "b", "c", "outside"}));
    FUZZ_CHECK(listing(top / "outside") == outside_before);
    FUZZ_CHECK(listing(top / "b") == protected_before);
    return 0;
}
