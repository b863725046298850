/*
 * Runs the DOS file calls of FileServices on two temporary directories mounted as A: and C:, and
 * checks return values, the files left on the host and the trace lines. A created file is filled
 * under a temporary name and takes its own name at close, provided no write fell short and no read
 * failed, so many tests look at the directory before and after close. Handles start at 5 and
 * failures return -1. The fixture shares one Drives, one FileServices and the list its trace goes
 * to; tests that need a second instance, or need to see one destroyed, build it on the same
 * Drives.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pc/dos/dos_files.h"
#include "pc/dos/tests/temp_dir.h"

namespace fs = std::filesystem;
using pc::dos::AccessMode;

namespace {

// An existing file is emptied and rewritten in place. The stream is closed at the end of the
// statement, so the bytes are there for the next call.
void put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file gives the empty string just as an empty one does, so where absence matters the
// tests ask fs::exists or count the directory's entries.
std::string get(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The listing itself holds a descriptor on /proc/self/fd and so counts one too many. Both sides of
// a comparison must come from this function, which makes the extra one cancel out.
std::size_t open_descriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class FileServicesTest : public ::testing::TestWithParam<pc::dos::Walk> {
protected:
    FileServicesTest()
    {
        drives.mount('A', disk());
        drives.mount('C', target());
        drives.use_walk(GetParam());
        files.set_trace([this](const std::string& line) { trace.push_back(line); });
    }
    fs::path disk() const { return disk_dir.path(); }
    fs::path target() const { return target_dir.path(); }

    pc::dos::testing::TempDir disk_dir, target_dir;
    pc::dos::Drives drives;
    // Works on the fixture's own Drives, so a mount or refuse made later in a test takes effect
    // here. It must be declared after drives, which it is built from.
    pc::dos::FileServices files{drives};
    std::vector<std::string> trace;
};

TEST_P(FileServicesTest, CreateReplacesAnExistingFileWhenClosed)
{
    put(target() / "read.me", "old contents");
    int handle = files.create("C:\\READ.ME");
    ASSERT_GE(handle, 5);
    EXPECT_EQ(files.write(handle, "new", 3), 3);
    EXPECT_EQ(get(target() / "read.me"), "old contents") << "untouched until the new file is whole";
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_EQ(get(target() / "read.me"), "new");
    EXPECT_FALSE(fs::exists(target() / "READ.ME")) << "the existing spelling is reused";
    EXPECT_EQ(std::distance(fs::directory_iterator(target()), {}), 1) << "no temporary left behind";
}

// A copy cut short (a short write, a failed read, or no close at all)
// removes what it wrote and leaves the earlier file as it was.
TEST_P(FileServicesTest, AnIncompleteFileNeverTakesItsName)
{
    put(disk() / "source", "source bytes");
    enum class Cut { short_write, failed_read, never_closed };
    for (Cut cut : {Cut::short_write, Cut::failed_read, Cut::never_closed}) {
        for (bool earlier : {false, true}) {
            // Clears what the previous round left; removing a name that does not exist is no
            // error.
            fs::remove(target() / "OUT");
            if (earlier) put(target() / "OUT", "earlier");
            {
                // The block ends this instance's life before the checks below, which is what
                // finishes the never_closed case.
                pc::dos::FileServices local(drives);
                int from = local.open_existing("A:SOURCE", AccessMode::read_only);
                int to = local.create("C:OUT");
                ASSERT_GE(to, 5);
                char buffer[64];
                ASSERT_EQ(local.write(to, "partial", 7), 7);
                if (cut == Cut::short_write) {
                    // With a limit of 0 the next write takes none of its bytes, which counts as a
                    // short write.
                    local.set_write_limit(0);
                    EXPECT_EQ(local.write(to, "more", 4), 0);
                } else if (cut == Cut::failed_read) {
                    local.fail_next_read();
                    // The failed read is on the source's handle, yet it is the file being created
                    // that must be given up: its copy can no longer be whole.
                    EXPECT_EQ(local.read(from, buffer, sizeof buffer), -1);
                }
                if (cut != Cut::never_closed) {
                    // close reports 0 even when it discards the file, so the caller learns of the
                    // loss from the earlier read or write.
                    EXPECT_EQ(local.close(to), 0);
                }
            }
            EXPECT_EQ(fs::exists(target() / "OUT"), earlier) << static_cast<int>(cut);
            if (earlier) {
                EXPECT_EQ(get(target() / "OUT"), "earlier") << static_cast<int>(cut);
            }
            EXPECT_EQ(std::distance(fs::directory_iterator(target()), {}), earlier ? 1 : 0)
                << "the temporary is gone " << static_cast<int>(cut);
        }
    }
}

// Two copies into one name at once each leave a whole file: the one
// closed last.
TEST_P(FileServicesTest, TwoWritersOfOneNameEachLeaveItWhole)
{
    pc::dos::FileServices other(drives);
    int first = files.create("C:OUT");
    int second = other.create("C:OUT");
    ASSERT_GE(first, 5);
    ASSERT_GE(second, 5);
    // Much longer than the other writer's five bytes, so if both wrote into one file the leftover
    // tail or a mixture would show.
    const std::string longer(100000, 'L');
    EXPECT_EQ(files.write(first, longer.data(), longer.size()), 100000);
    EXPECT_EQ(other.write(second, "short", 5), 5);
    EXPECT_EQ(other.close(second), 0);
    EXPECT_EQ(get(target() / "OUT"), "short");
    EXPECT_EQ(files.close(first), 0);
    EXPECT_EQ(get(target() / "OUT"), longer);
}

TEST_P(FileServicesTest, ReadOnlyFileIsOnlyOpenedForReading)
{
    put(disk() / "setup.dat", "keep me");
    // Leaves no write permission. There is no exception for root here, though the kernel lets root
    // write such a file, so the refusal has to come from the permission bits themselves.
    fs::permissions(disk() / "setup.dat", fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(files.create("A:SETUP.DAT"), -1);
    EXPECT_EQ(files.open_existing("A:SETUP.DAT", AccessMode::read_write), -1);
    EXPECT_EQ(files.open_existing("A:SETUP.DAT", AccessMode::write_only), -1);
    // The first trace line is that of create, and its last 14 characters are the result and the
    // cause.
    EXPECT_EQ(trace.front().substr(trace.front().size() - 14), "-1 (read-only)");
    EXPECT_EQ(get(disk() / "setup.dat"), "keep me");

    int handle = files.open_existing("A:SETUP.DAT", AccessMode::read_only);
    ASSERT_GE(handle, 5);
    char buffer[16];
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "keep me");
    EXPECT_EQ(files.write(handle, "x", 1), -1) << "a read-only handle refuses writes";
}

TEST_P(FileServicesTest, CopiesInChunksByteForByte)
{
    // An empty file, exactly one buffer, one byte more, and exactly two buffers.
    for (std::size_t size : {0u, 64000u, 64001u, 128000u}) {
        std::string data(size, '\0');
        // The i / 251 term keeps chunks apart. As 64000 is 250 times 256, the product alone would
        // give bytes i and i + 64000 the same value, and swapped chunks would go unnoticed; with
        // the term they differ by 254 or 255.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
        put(disk() / "source.bin", data);

        int from = files.open_existing("A:SOURCE.BIN", AccessMode::read_only);
        int to = files.create("C:\\COPY.BIN");
        ASSERT_GE(from, 5);
        ASSERT_GE(to, 5);
        std::vector<char> buffer(64000);
        std::vector<long long> chunks;
        // The loop ends at a read of 0, the end of the source, and also at -1. In the second case
        // the comparison of contents below fails.
        for (long long got; (got = files.read(from, buffer.data(), buffer.size())) > 0;) {
            chunks.push_back(got);
            ASSERT_EQ(files.write(to, buffer.data(), static_cast<std::size_t>(got)), got);
        }
        EXPECT_EQ(files.close(from), 0);
        EXPECT_EQ(files.close(to), 0);
        // Rounds up to whole buffers: 0 bytes give 0 chunks, 64000 give 1, and both 64001 and
        // 128000 give 2.
        EXPECT_EQ(chunks.size(), (size + 63999) / 64000) << size;
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 128000 bytes of
        // binary data.
        EXPECT_TRUE(get(target() / "COPY.BIN") == data) << size;
    }
}

TEST_P(FileServicesTest, CreateNeedsTheDirectory)
{
    EXPECT_EQ(files.create("C:\\ZED3D\\READ.ME"), -1);
    EXPECT_EQ(files.make_directory("C:\\ZED3D"), 0);
    // The other spelling must find the directory just made; on a case-sensitive host a plain mkdir
    // would succeed and leave two.
    EXPECT_EQ(files.make_directory("c:\\zed3d"), -1) << "an existing directory fails like DOS";
    EXPECT_EQ(files.create("C:\\ZED3D"), -1) << "a directory is no file";
    int handle = files.create("C:\\ZED3D\\READ.ME");
    EXPECT_GE(handle, 5);
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_TRUE(fs::is_regular_file(target() / "ZED3D" / "READ.ME"));
    // A file made without this bit would count as read-only, and a later create of the same name
    // would be refused.
    EXPECT_EQ(fs::status(target() / "ZED3D" / "READ.ME").permissions() & fs::perms::owner_write,
              fs::perms::owner_write);
    EXPECT_EQ(files.open_existing("C:\\MISSING", AccessMode::read_only), -1);
    EXPECT_EQ(files.open_existing("C:\\ZED3D", AccessMode::read_only), -1);
}

TEST_P(FileServicesTest, CreateOntoAnOpenFileLeavesItIntact)
{
    put(disk() / "inst1.img", "precious");
    fs::create_symlink("inst1.img", disk() / "alias.img");
    int source = files.open_existing("A:INST1.IMG", AccessMode::read_only);
    ASSERT_GE(source, 5);

    EXPECT_EQ(files.create("A:inst1.img"), -1);
    // The link is followed before files are compared, so an open file is recognised by its device
    // and inode and not by its name.
    EXPECT_EQ(files.create("A:ALIAS.IMG"), -1) << "the same inode by another name";
    EXPECT_EQ(trace.back(), "create A:ALIAS.IMG -> " + (disk() / "alias.img").string() +
                                " = -1 (same file as handle " + std::to_string(source) + ")");
    EXPECT_EQ(get(disk() / "inst1.img"), "precious");

    files.close(source);
    EXPECT_GE(files.create("A:INST1.IMG"), 5) << "once closed it may be replaced";
}

TEST_P(FileServicesTest, AWriteProtectedDriveIsOnlyRead)
{
    put(disk() / "inst1.img", "picture");
    // Mounting the letter again replaces the first mount, this time with protection.
    drives.mount('A', disk(), pc::dos::Protection::write_protected);
    const std::string a = disk().string();
    EXPECT_EQ(files.create("A:INST1.IMG"), -1);
    EXPECT_EQ(files.create("A:NEW"), -1);
    EXPECT_EQ(files.make_directory("A:\\X"), -1);
    EXPECT_EQ(files.open_existing("A:INST1.IMG", AccessMode::write_only), -1);
    // A name without a drive letter means A:, so the protection must cover it as well.
    EXPECT_EQ(files.open_existing("INST1.IMG", AccessMode::read_write), -1);
    // Each refusal carries the host path, so the name is resolved before protection is checked.
    // NEW does not exist and is still refused for protection, not as a missing file.
    const std::vector<std::string> expected = {
        "create A:INST1.IMG -> " + a + "/inst1.img = -1 (write-protected)",
        "create A:NEW -> " + a + "/NEW = -1 (write-protected)",
        "mkdir A:\\X -> " + a + "/X = -1 (write-protected)",
        "open A:INST1.IMG -> " + a + "/inst1.img = -1 (write-protected)",
        "open INST1.IMG -> " + a + "/inst1.img = -1 (write-protected)",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(disk()), {}), 1);
    EXPECT_EQ(get(disk() / "inst1.img"), "picture");

    int handle = files.open_existing("A:INST1.IMG", AccessMode::read_only);
    char buffer[8];
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), 7);
    EXPECT_GE(files.create("C:COPY"), 5) << "other drives stay writable";
}

TEST_P(FileServicesTest, AHardLinkedTargetIsReplacedNotRewritten)
{
    put(disk() / "inst1.img", "the disk's own picture");
    // Both names now lead to one inode, so writing C:READ.ME in place would change the disk's
    // picture too. The link needs both temporary directories on one file system.
    fs::create_hard_link(disk() / "inst1.img", target() / "read.me");
    int handle = files.create("C:READ.ME");
    ASSERT_GE(handle, 5);
    EXPECT_EQ(files.write(handle, "new", 3), 3);
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_EQ(get(target() / "read.me"), "new");
    EXPECT_EQ(get(disk() / "inst1.img"), "the disk's own picture");
    // The count falls from 2 to 1 because closing gave the name to a new inode instead of
    // rewriting the shared one.
    EXPECT_EQ(fs::hard_link_count(disk() / "inst1.img"), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(target()), {}), 1) << "no temporary left behind";
    EXPECT_EQ(trace.front(), "create C:READ.ME -> " + (target() / "read.me").string() + " = 5");

    // The source itself under a second name is still refused.
    fs::create_hard_link(disk() / "inst1.img", target() / "same.img");
    int source = files.open_existing("A:INST1.IMG", AccessMode::read_only);
    EXPECT_EQ(files.create("C:SAME.IMG"), -1);
    EXPECT_EQ(trace.back(), "create C:SAME.IMG -> " + (target() / "same.img").string() +
                                " = -1 (same file as handle " + std::to_string(source) + ")");
}

TEST_P(FileServicesTest, NamesAreCreatedAsDosStoresThem)
{
    EXPECT_EQ(files.make_directory("C:\\GAMES. "), 0);
    // The lower-case name must find GAMES, which was stored without its trailing dot and space.
    int handle = files.create("C:\\games\\READ.ME.");
    ASSERT_GE(handle, 5);
    files.close(handle);
    EXPECT_TRUE(fs::is_regular_file(target() / "GAMES" / "READ.ME"));
    // A second entry would mean that games had been made beside GAMES.
    EXPECT_EQ(std::distance(fs::directory_iterator(target()), {}), 1);
    EXPECT_EQ(files.create("C:\\..."), -1);
}

// Another process swaps a directory on the drive with a symlink to a
// directory outside it, over and over, while files are made in it.
TEST_P(FileServicesTest, ASwappedDirectoryNeverLeadsOutside)
{
    pc::dos::testing::TempDir outside;
    // Found as VICTIM whenever dir is the link, so a create that went through it would replace
    // this file.
    put(outside.path() / "victim", "untouched");
    fs::create_directory(target() / "dir");
    fs::create_directory_symlink(outside.path(), target() / "link");
    std::atomic<bool> stop{false};
    // No ASSERT may stand between here and the join: its early return would destroy a thread that
    // is still joinable, which ends the process.
    std::thread swapper([&] {
        const std::string dir = (target() / "dir").string(), link = (target() / "link").string();
        // Three renames exchange the two names, since rename moves a symlink itself and not its
        // target. So dir is by turns the real directory, the link and, between two renames,
        // missing altogether.
        while (!stop) std::rename(dir.c_str(), (dir + ".tmp").c_str()), std::rename(link.c_str(), dir.c_str()),
            std::rename((dir + ".tmp").c_str(), link.c_str());
    });
    // Thousands of trace lines would serve no purpose here.
    files.set_trace(nullptr);
    for (int i = 0; i < 3000; ++i) {
        // The two names try both kinds of harm: replacing a file that exists outside and adding
        // one that does not.
        int handle = files.create(i % 2 ? "C:\\DIR\\VICTIM" : "C:\\DIR\\NEW");
        // Whether a call succeeds depends on the moment it meets, so no result in this loop is
        // checked; what counts is the outside directory at the end.
        if (handle >= 0) {
            files.write(handle, "overwritten", 11);
            files.close(handle);
        }
        files.make_directory("C:\\DIR\\SUB");
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(get(outside.path() / "victim"), "untouched");
    // The one entry is victim, so neither NEW, SUB nor a temporary was made outside.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1);
}

TEST_P(FileServicesTest, InjectedFaults)
{
    int handle = files.create("C:OUT");
    // The limit is a total over several writes: of three writes of 64 bytes the first fits, the
    // second gets the remaining 36 and the third gets 0.
    files.set_write_limit(100);
    std::string chunk(64, 'x');
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 64);
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 36);
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 0);
    EXPECT_EQ(trace.back(), "write " + std::to_string(handle) + " 64 = 0 (disk full)");
    files.set_write_limit(std::nullopt);
    // Writing works again once the limit is lifted, but the file has already missed bytes and
    // stays incomplete, so close removes it all the same.
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 64);
    files.close(handle);
    EXPECT_EQ(trace.back(), "close " + std::to_string(handle) + " = 0 (incomplete, removed)");

    // Nothing was left under this name, so the read test needs a file of its own.
    put(target() / "OUT", std::string(164, 'x'));
    handle = files.open_existing("C:OUT", AccessMode::read_only);
    char buffer[10];
    files.fail_next_read();
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), -1);
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), 10) << "only the next read fails";
}

TEST_P(FileServicesTest, HandlesAreNumberedFromFiveAndChecked)
{
    put(disk() / "f", "abc");
    int first = files.open_existing("A:F", AccessMode::read_only);
    int second = files.open_existing("A:F", AccessMode::read_only);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    EXPECT_EQ(files.close(first), 0);
    EXPECT_EQ(files.close(first), -1);
    EXPECT_EQ(files.open_existing("A:F", AccessMode::read_only), 5) << "the lowest free handle again";
    char byte;
    // Handles 5 and 6 are open at this point. Those below 5 are not handed out, and 7 is the first
    // one past the open ones.
    for (int bad : {-1, 0, 1, 4, 7})
        EXPECT_TRUE(files.read(bad, &byte, 1) == -1 && files.write(bad, &byte, 1) == -1 && files.close(bad) == -1)
            << bad;
}

TEST_P(FileServicesTest, DestructorClosesWhatIsLeftOpen)
{
    put(disk() / "f", "abc");
    // Taken with the fixture already set up, so descriptors it may hold are in each count.
    std::size_t before = open_descriptors();
    {
        pc::dos::FileServices local(drives);
        local.open_existing("A:F", AccessMode::read_only);
        local.create("C:G");
        // One descriptor for the source and two for the created file.
        EXPECT_EQ(open_descriptors(), before + 3) << "the new file, and the directory it is to be named in";
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST_P(FileServicesTest, TracesEveryOperation)
{
    put(disk() / "inst1.img", std::string(10, 'z'));
    std::string a = disk().string(), c = target().string();
    files.make_directory("C:\\ZED3D");
    int in = files.open_existing("A:INST1.IMG", AccessMode::read_only);
    int out = files.create("C:\\ZED3D\\READ.ME");
    char buffer[64];
    // The read runs first, as an argument of write, and its result of 10 becomes the number of
    // bytes to write.
    files.write(out, buffer, files.read(in, buffer, sizeof buffer));
    files.close(in);
    files.open_existing("A:NONE", AccessMode::read_only);
    files.create("C:\\NODIR\\X");
    files.create("Q:X");
    files.create("C:BAD?");
    files.read(9, buffer, 1);

    // The host path appears once a name has been resolved, even if the call then fails; an
    // unmounted drive or an invalid name has none. A missing last name is "no such file", while a
    // missing directory before it is "path not found".
    const std::vector<std::string> expected = {
        "mkdir C:\\ZED3D -> " + c + "/ZED3D = 0",
        "open A:INST1.IMG -> " + a + "/inst1.img = 5",
        "create C:\\ZED3D\\READ.ME -> " + c + "/ZED3D/READ.ME = 6",
        "read 5 64 = 10",
        "write 6 10 = 10",
        "close 5 = 0",
        "open A:NONE -> " + a + "/NONE = -1 (no such file)",
        "create C:\\NODIR\\X -> " + c + "/NODIR/X = -1 (path not found)",
        "create Q:X = -1 (not mounted)",
        "create C:BAD? = -1 (invalid name)",
        "read 9 1 = -1 (bad handle)",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(out, 6);
}

// Each refusal names its real cause, and a host path with control bytes
// stays on its one line.
TEST_P(FileServicesTest, TraceLinesNameTheCauseOnOneLine)
{
    const std::string c = target().string();
    fs::create_symlink("loop", target() / "loop");
    fs::create_symlink("missing", target() / "nowhere");
    put(target() / "secret", "x");
    fs::permissions(target() / "secret", fs::perms::none);
    put(target() / "trace.txt", "the run's trace");
    struct stat output;
    ASSERT_EQ(::stat((target() / "trace.txt").c_str(), &output), 0);
    // The file is marked by device and inode, not by name, so it has to exist before this call.
    drives.refuse(output.st_dev, output.st_ino);
    // Root reads files whatever their permissions, so the access denied case cannot arise there
    // and is left out.
    const bool root = ::geteuid() == 0;

    struct Case {
        std::string dos_path;
        bool create;
        std::string line;
    };
    // A loop fails while the name is being resolved, so its line has no host path. The link to
    // nothing does resolve, and fails when it is opened.
    const std::vector<Case> cases = {
        {"C:LOOP", false, "open C:LOOP = -1 (symlink loop)"},
        {"C:NOWHERE", false, "open C:NOWHERE -> " + c + "/nowhere = -1 (no such file)"},
        {"C:TRACE.TXT", false, "open C:TRACE.TXT -> " + c + "/trace.txt = -1 (an output of this run)"},
        {"C:TRACE.TXT", true, "create C:TRACE.TXT -> " + c + "/trace.txt = -1 (an output of this run)"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.create ? files.create(test.dos_path) : files.open_existing(test.dos_path, AccessMode::read_only),
                  -1);
        EXPECT_EQ(trace.back(), test.line);
    }
    if (!root) {
        EXPECT_EQ(files.open_existing("C:SECRET", AccessMode::read_only), -1);
        EXPECT_EQ(trace.back(), "open C:SECRET -> " + c + "/secret = -1 (access denied)");
    }
    EXPECT_EQ(get(target() / "trace.txt"), "the run's trace");

    pc::dos::testing::TempDir odd_parent;
    // A name with a real newline and a real backslash, both legal on the host.
    const fs::path odd = odd_parent.path() / "new\nline\\x";
    fs::create_directory(odd);
    drives.mount('D', odd);
    files.open_existing("D:NONE", AccessMode::read_only);
    // The newline is written as \x0a to keep the line whole. The backslash becomes \x5c, so a name
    // that really contains the characters \x0a cannot be mistaken for an escaped newline.
    EXPECT_EQ(trace.back(), "open D:NONE -> " + odd_parent.path().string() + "/new\\x0aline\\x5cx/NONE = -1 (no such file)");
}

INSTANTIATE_TEST_SUITE_P(Walks, FileServicesTest, ::testing::Values(pc::dos::Walk::automatic, pc::dos::Walk::by_component),
                         [](const auto& info) {
                             return info.param == pc::dos::Walk::automatic ? "Automatic" : "ByComponent";
                         });

} // namespace
