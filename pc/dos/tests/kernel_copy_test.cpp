// The copy loop by read_to_pass_on against the same loop by plain read:
// the same target, the same trace, the same buffer once settled, the same
// result at every fault.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dos/dos_files.h"
#include "pc/dos/tests/temp_dir.h"

namespace fs = std::filesystem;
using pc::dos::AccessMode;
using pc::dos::FileServices;

namespace {

constexpr std::size_t chunk = 64000;
constexpr std::size_t mebibyte = 1 << 20;

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    return bytes;
}

std::string get(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file a create() is writing: it takes its name only when closed.
fs::path being_written(const fs::path& directory)
{
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().starts_with(".dos-")) return entry.path();
    return directory / "none being written";
}

struct Copied {
    int result = 0; // 0 done, 303 cut short, as the installer counts
    std::vector<std::string> trace;
    std::string target;
    std::string buffer; // after both handles are closed
};

// A fault, given the services and the number of chunks copied so far.
using Fault = std::function<void(FileServices&, int)>;

// The installer's loop: 64,000 bytes at a time until a short chunk.
Copied copy(const fs::path& disk, const fs::path& target, bool pass_on, const Fault& fault)
{
    pc::dos::Drives drives;
    drives.mount('A', disk, pc::dos::Protection::write_protected);
    drives.mount('C', target);
    FileServices files(drives);
    Copied copied;
    files.set_trace([&](const std::string& line) { copied.trace.push_back(line); });
    std::vector<char> buffer(chunk + 10, '#');
    const int from = files.open_existing("A:SOURCE.BIN", AccessMode::read_only);
    const int to = files.create("C:COPY.BIN");
    for (int chunks = 0;; ++chunks) {
        if (fault) fault(files, chunks);
        const long long got = pass_on ? files.read_to_pass_on(from, buffer.data(), chunk)
                                      : files.read(from, buffer.data(), chunk);
        if (got < 0 || (got > 0 && files.write(to, buffer.data(), static_cast<std::size_t>(got)) != got)) {
            copied.result = 303;
            break;
        }
        if (got < static_cast<long long>(chunk)) break;
    }
    files.close(from);
    copied.target = get(being_written(target));
    files.close(to);
    EXPECT_EQ(fs::exists(target / "COPY.BIN"), copied.result == 0) << "only a whole copy takes its name";
    if (copied.result == 0) {
        EXPECT_TRUE(get(target / "COPY.BIN") == copied.target);
    }
    copied.buffer.assign(buffer.begin(), buffer.end());
    return copied;
}

// Both loops into the same directory, one after the other.
void expect_same(const fs::path& disk, const fs::path& target, const Fault& fault, const std::string& what)
{
    const Copied plain = copy(disk, target, false, fault);
    fs::remove(target / "COPY.BIN");
    const Copied fast = copy(disk, target, true, fault);
    EXPECT_EQ(fast.result, plain.result) << what;
    EXPECT_EQ(fast.trace, plain.trace) << what;
    EXPECT_TRUE(fast.target == plain.target) << what << ": " << fast.target.size() << " against " << plain.target.size();
    EXPECT_TRUE(fast.buffer == plain.buffer) << what;
}

class KernelCopy : public ::testing::Test {
protected:
    void put_source(const std::string& bytes) { std::ofstream(disk.path() / "SOURCE.BIN", std::ios::binary) << bytes; }

    pc::dos::testing::TempDir disk, target;
};

TEST_F(KernelCopy, GivesWhatReadAndWriteGive)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, 3 * chunk, mebibyte - 1,
                             mebibyte, mebibyte + 1, 16 * chunk + 576, 9 * mebibyte + 12345, 125 * chunk}) {
        put_source(pattern(size));
        expect_same(disk.path(), target.path(), nullptr, "size " + std::to_string(size));
        EXPECT_TRUE(get(target.path() / "COPY.BIN") == pattern(size)) << size;
    }
}

TEST_F(KernelCopy, InjectedFaultsComeOutAsBefore)
{
    put_source(pattern(3 * mebibyte + 777));
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"write limit from the start", [](FileServices& f, int n) { if (n == 0) f.set_write_limit(100000); }},
        {"write limit within a span", [](FileServices& f, int n) { if (n == 5) f.set_write_limit(150000); }},
        {"write limit of nothing", [](FileServices& f, int n) { if (n == 20) f.set_write_limit(0); }},
        {"a failed read within a span", [](FileServices& f, int n) { if (n == 7) f.fail_next_read(); }},
        {"a failed read at a span's end", [](FileServices& f, int n) { if (n == 17) f.fail_next_read(); }},
        {"the last read fails", [](FileServices& f, int n) { if (n == 49) f.fail_next_read(); }},
    };
    for (const auto& c : cases) expect_same(disk.path(), target.path(), c.fault, c.what);
}

TEST_F(KernelCopy, OwesTheBufferOnlyUntilTheNextCall)
{
    const std::string bytes = pattern(5 * chunk);
    put_source(bytes);
    pc::dos::Drives drives;
    drives.mount('A', disk.path());
    drives.mount('C', target.path());
    FileServices files(drives);
    std::vector<char> buffer(chunk);
    const int from = files.open_existing("A:SOURCE.BIN", AccessMode::read_only);
    const int to = files.create("C:COPY.BIN");
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(files.read_to_pass_on(from, buffer.data(), chunk), static_cast<long long>(chunk));
        ASSERT_EQ(files.write(to, buffer.data(), chunk), static_cast<long long>(chunk));
    }
    EXPECT_GT(fs::file_size(being_written(target.path())), 3 * chunk) << "the kernel ran ahead";
    files.settle();
    EXPECT_EQ(std::string(buffer.data(), chunk), bytes.substr(2 * chunk, chunk)) << "the third chunk";
    EXPECT_EQ(fs::file_size(being_written(target.path())), 3 * chunk) << "cut back to what was written";

    // A read that is not written on is delivered, and the target stays.
    ASSERT_EQ(files.read_to_pass_on(from, buffer.data(), chunk), static_cast<long long>(chunk));
    ASSERT_EQ(files.write(to, buffer.data(), chunk), static_cast<long long>(chunk));
    ASSERT_EQ(files.read_to_pass_on(from, buffer.data(), chunk), static_cast<long long>(chunk));
    files.close(from);
    EXPECT_EQ(std::string(buffer.data(), chunk), bytes.substr(4 * chunk, chunk));
    EXPECT_EQ(get(being_written(target.path())), bytes.substr(0, 4 * chunk));
}

// A small tmpfs holding the source and the target: the kernel's copy
// meets the full disk and the chunk it was in goes by read and write. A
// target there with the source elsewhere: the kernel refuses to copy
// across (EXDEV) and every chunk goes by read and write. Needs root for
// the tmpfs mount.
TEST_F(KernelCopy, AFullDiskComesOutAsBefore)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    pc::dos::testing::TempDir small;
    if (mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "no tmpfs here";
    fs::create_directories(small.path() / "disk");
    fs::create_directories(small.path() / "target");
    std::ofstream(small.path() / "disk" / "SOURCE.BIN", std::ios::binary) << pattern(3 * mebibyte);
    put_source(pattern(3 * mebibyte));
    for (const fs::path& source : {small.path() / "disk", disk.path()}) {
        expect_same(source, small.path() / "target", nullptr, "a full disk, the source in " + source.string());
        fs::remove(small.path() / "target" / "COPY.BIN");
        EXPECT_EQ(copy(source, small.path() / "target", true, nullptr).result, 303);
        fs::remove(small.path() / "target" / "COPY.BIN");
    }
    umount2(small.path().c_str(), MNT_DETACH);
}

} // namespace
