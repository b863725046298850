#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dos/dos_files.h"
#include "pc/dos/tests/temp_dir.h"

namespace fs = std::filesystem;
using pc::dos::AccessMode;

namespace {

void put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string get(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t open_descriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class FileServicesTest : public ::testing::Test {
protected:
    FileServicesTest()
    {
        drives.mount('A', disk());
        drives.mount('C', target());
        files.set_trace([this](const std::string& line) { trace.push_back(line); });
    }
    fs::path disk() const { return disk_dir.path(); }
    fs::path target() const { return target_dir.path(); }

    pc::dos::testing::TempDir disk_dir, target_dir;
    pc::dos::Drives drives;
    pc::dos::FileServices files{drives};
    std::vector<std::string> trace;
};

TEST_F(FileServicesTest, CreateTruncatesAnExistingFile)
{
    put(target() / "read.me", "old contents");
    int handle = files.create("C:\\READ.ME");
    ASSERT_GE(handle, 5);
    EXPECT_EQ(fs::file_size(target() / "read.me"), 0u);
    EXPECT_EQ(files.write(handle, "new", 3), 3);
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_EQ(get(target() / "read.me"), "new");
    EXPECT_FALSE(fs::exists(target() / "READ.ME")) << "the existing spelling is reused";
}

TEST_F(FileServicesTest, ReadOnlyFileIsOnlyOpenedForReading)
{
    put(disk() / "setup.dat", "keep me");
    fs::permissions(disk() / "setup.dat", fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(files.create("A:SETUP.DAT"), -1);
    EXPECT_EQ(files.open_existing("A:SETUP.DAT", AccessMode::read_write), -1);
    EXPECT_EQ(files.open_existing("A:SETUP.DAT", AccessMode::write_only), -1);
    EXPECT_EQ(trace.front().substr(trace.front().size() - 14), "-1 (read-only)");
    EXPECT_EQ(get(disk() / "setup.dat"), "keep me");

    int handle = files.open_existing("A:SETUP.DAT", AccessMode::read_only);
    ASSERT_GE(handle, 5);
    char buffer[16];
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "keep me");
    EXPECT_EQ(files.write(handle, "x", 1), -1) << "a read-only handle refuses writes";
}

TEST_F(FileServicesTest, CopiesInChunksByteForByte)
{
    for (std::size_t size : {0u, 64000u, 64001u, 128000u}) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
        put(disk() / "source.bin", data);

        int from = files.open_existing("A:SOURCE.BIN", AccessMode::read_only);
        int to = files.create("C:\\COPY.BIN");
        ASSERT_GE(from, 5);
        ASSERT_GE(to, 5);
        std::vector<char> buffer(64000);
        std::vector<long long> chunks;
        for (long long got; (got = files.read(from, buffer.data(), buffer.size())) > 0;) {
            chunks.push_back(got);
            ASSERT_EQ(files.write(to, buffer.data(), static_cast<std::size_t>(got)), got);
        }
        EXPECT_EQ(files.close(from), 0);
        EXPECT_EQ(files.close(to), 0);
        EXPECT_EQ(chunks.size(), (size + 63999) / 64000) << size;
        EXPECT_TRUE(get(target() / "COPY.BIN") == data) << size;
    }
}

TEST_F(FileServicesTest, CreateNeedsTheDirectory)
{
    EXPECT_EQ(files.create("C:\\ZED3D\\READ.ME"), -1);
    EXPECT_EQ(files.make_directory("C:\\ZED3D"), 0);
    EXPECT_EQ(files.make_directory("c:\\zed3d"), -1) << "an existing directory fails like DOS";
    EXPECT_EQ(files.create("C:\\ZED3D"), -1) << "a directory is no file";
    EXPECT_GE(files.create("C:\\ZED3D\\READ.ME"), 5);
    EXPECT_TRUE(fs::is_regular_file(target() / "ZED3D" / "READ.ME"));
    EXPECT_EQ(fs::status(target() / "ZED3D" / "READ.ME").permissions() & fs::perms::owner_write,
              fs::perms::owner_write);
    EXPECT_EQ(files.open_existing("C:\\MISSING", AccessMode::read_only), -1);
    EXPECT_EQ(files.open_existing("C:\\ZED3D", AccessMode::read_only), -1);
}

TEST_F(FileServicesTest, CreateOntoAnOpenFileLeavesItIntact)
{
    put(disk() / "inst1.img", "precious");
    fs::create_symlink(disk() / "inst1.img", disk() / "alias.img");
    int source = files.open_existing("A:INST1.IMG", AccessMode::read_only);
    ASSERT_GE(source, 5);

    EXPECT_EQ(files.create("A:inst1.img"), -1);
    EXPECT_EQ(files.create("A:ALIAS.IMG"), -1) << "the same inode by another name";
    EXPECT_EQ(trace.back(), "create A:ALIAS.IMG -> " + (disk() / "alias.img").string() +
                                " = -1 (same file as handle " + std::to_string(source) + ")");
    EXPECT_EQ(get(disk() / "inst1.img"), "precious");

    files.close(source);
    EXPECT_GE(files.create("A:INST1.IMG"), 5) << "once closed it may be replaced";
}

TEST_F(FileServicesTest, InjectedFaults)
{
    int handle = files.create("C:OUT");
    files.set_write_limit(100);
    std::string chunk(64, 'x');
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 64);
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 36);
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 0);
    EXPECT_EQ(trace.back(), "write " + std::to_string(handle) + " 64 = 0 (disk full)");
    files.set_write_limit(std::nullopt);
    EXPECT_EQ(files.write(handle, chunk.data(), chunk.size()), 64);
    EXPECT_EQ(fs::file_size(target() / "OUT"), 164u);
    files.close(handle);

    handle = files.open_existing("C:OUT", AccessMode::read_only);
    char buffer[10];
    files.fail_next_read();
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), -1);
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer), 10) << "only the next read fails";
}

TEST_F(FileServicesTest, HandlesAreNumberedFromFiveAndChecked)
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
    for (int bad : {-1, 0, 1, 4, 7})
        EXPECT_TRUE(files.read(bad, &byte, 1) == -1 && files.write(bad, &byte, 1) == -1 && files.close(bad) == -1)
            << bad;
}

TEST_F(FileServicesTest, DestructorClosesWhatIsLeftOpen)
{
    put(disk() / "f", "abc");
    std::size_t before = open_descriptors();
    {
        pc::dos::FileServices local(drives);
        local.open_existing("A:F", AccessMode::read_only);
        local.create("C:G");
        EXPECT_EQ(open_descriptors(), before + 2);
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(FileServicesTest, TracesEveryOperation)
{
    put(disk() / "inst1.img", std::string(10, 'z'));
    std::string a = disk().string(), c = target().string();
    files.make_directory("C:\\ZED3D");
    int in = files.open_existing("A:INST1.IMG", AccessMode::read_only);
    int out = files.create("C:\\ZED3D\\READ.ME");
    char buffer[64];
    files.write(out, buffer, files.read(in, buffer, sizeof buffer));
    files.close(in);
    files.open_existing("A:NONE", AccessMode::read_only);
    files.create("C:\\NODIR\\X");
    files.create("Q:X");
    files.create("C:BAD?");
    files.read(9, buffer, 1);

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

} // namespace
