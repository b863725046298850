// Faults from outside: a disk that fills up, a read-only installation
// disk, files beyond 4 GiB, and input that makes no sense.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include "install_rig.h"
#include "pc/testing/run_process.h"

namespace {

// A target drive of 1 MiB: a tmpfs where this machine lets the test mount
// one, else the file layer's own full-disk fault.
struct SmallDisk {
    explicit SmallDisk(const fs::path& directory) : directory(directory)
    {
        fs::create_directories(directory);
        real = geteuid() == 0 && mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk()
    {
        // Detached, since the drives still hold its root open.
        if (real) umount2(directory.c_str(), MNT_DETACH);
    }
    fs::path directory;
    bool real = false;
};

TEST(Faults, AFullDiskEndsWithTheReportAndKeepsTheEarlierFile)
{
    InstallRig rig;
    write_file(rig.disk() / "ZEDEXPL1.ZIP", pattern(3 << 20));
    SmallDisk small(rig.root() / "small");
    write_file(small.directory / "KEEP.TXT", "already here");
    fs::create_directory(small.directory / "EXAMPLE");
    write_file(small.directory / "EXAMPLE" / "ZEDEXPL1.ZIP", "the archive installed before");
    const auto before = pc::testing::snapshot(small.directory);

    rig.mounts.push_back({'D', small.directory});
    rig.machine("click 60 75\nkey enter\n" + erase_default_path() + "type D:\\\nkey enter\n");
    if (!small.real) pc::machine().files()->set_write_limit(1 << 20);
    EXPECT_EQ(run_installer(), 1);
    EXPECT_EQ(rig.output(), "Error 303 during install.\nInstall Drive: A:\nInstall Path : D:\\\n");

    // READ.ME and the first archive; of the second, the one installed
    // before, whole, and nothing of the copy cut short.
    auto after = pc::testing::snapshot(small.directory);
    EXPECT_EQ(after["READ.ME"], "Read me.\r\n");
    EXPECT_EQ(after["DEMO/ZEDDEMO.ZIP"], pattern(100));
    for (const auto& [path, contents] : before) EXPECT_EQ(after[path], contents) << path;
    EXPECT_EQ(after.size(), before.size() + 3) << "two files, one directory";
    RecordProperty("real_full_disk", small.real ? "tmpfs" : "injected");
}

TEST(Faults, AFileBeyondFourGibibytesCopiesWhole)
{
#ifndef TEST_BIG_FILE
    // make test copies it once, in the optimised build.
    GTEST_SKIP() << "built with TEST_BIG_FILE=OFF";
#endif
    InstallRig rig;
    // Sparse on the disk: a little data at the start, at 4 GiB and at the end.
    const fs::path big = rig.disk() / "ZEDDEMO.ZIP";
    const std::uint64_t size = (std::uint64_t{4} << 30) + 12345;
    // The copy is not sparse.
    if (fs::space(rig.target()).available < size + (std::uint64_t{1} << 30))
        GTEST_SKIP() << "not enough free space for a copy of " << size << " bytes";
    {
        std::ofstream out(big, std::ios::binary);
        out << "start";
        out.seekp(static_cast<std::streamoff>(std::uint64_t{4} << 30));
        out << "four gibibytes";
        out.seekp(static_cast<std::streamoff>(size - 3));
        out << "end";
    }
    ASSERT_EQ(fs::file_size(big), size);
    EXPECT_EQ(rig.run("key enter\nkey enter\nkey space\n"), 0);
    const fs::path copied = rig.target() / "ZED3D" / "DEMO" / "ZEDDEMO.ZIP";
    ASSERT_EQ(fs::file_size(copied), size);
    // The copy's 4 GiB are real blocks: they go as soon as the comparison
    // ends, however it ends.
    struct RemovedAfter {
        fs::path file;
        ~RemovedAfter() { fs::remove(file); }
    } removed{copied};
    std::ifstream a(big, std::ios::binary), b(copied, std::ios::binary);
    std::vector<char> chunk_a(1 << 20), chunk_b(1 << 20);
    std::uint64_t compared = 0;
    while (a && b) {
        a.read(chunk_a.data(), static_cast<std::streamsize>(chunk_a.size()));
        b.read(chunk_b.data(), static_cast<std::streamsize>(chunk_b.size()));
        ASSERT_EQ(a.gcount(), b.gcount());
        ASSERT_TRUE(std::equal(chunk_a.begin(), chunk_a.begin() + a.gcount(), chunk_b.begin())) << "at " << compared;
        compared += static_cast<std::uint64_t>(a.gcount());
    }
    EXPECT_EQ(compared, size);
}

TEST(Faults, RandomScriptsNeverHangOrCrash)
{
    // Valid scripts of random events: whatever the program is shown, it
    // ends, when the script runs out at the latest.
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    auto next = [&](std::uint64_t bound) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state % bound;
    };
    const char* buttons[] = {"left", "right", "middle"};
    for (int round = 0; round < 20; ++round) {
        std::string script;
        for (int event = 0; event < 60; ++event) {
            switch (next(6)) {
            case 0: script += "key " + std::to_string(next(256)) + "\n"; break;
            case 1: script += "ext " + std::to_string(next(256)) + "\n"; break;
            case 2: script += "move " + std::to_string(next(320)) + " " + std::to_string(next(200)) + "\n"; break;
            case 3: script += std::string("press ") + buttons[next(3)] + "\n"; break;
            case 4: script += std::string("release ") + buttons[next(3)] + "\n"; break;
            default: script += "click " + std::to_string(next(320)) + " " + std::to_string(next(200)) + "\n"; break;
            }
        }
        InstallRig rig;
        const int status = rig.run(script);
        EXPECT_TRUE(status == 0 || status == 1) << script;
        EXPECT_FALSE(pc::machine().in_graphics());
    }
}

TEST(Faults, RandomBytesAsAScriptAreRefusedBeforeTheStart)
{
    std::uint64_t state = 88172645463325252u;
    std::string bytes(2000, '\0');
    for (char& byte : bytes) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        byte = static_cast<char>(state);
    }
    const fs::path work = fs::temp_directory_path() / ("install-random-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::ofstream(work / "script", std::ios::binary) << bytes;
    const auto finished = pc::testing::run_process(DISK_DIR "/install",
                                                   {"--display=none", "--input=" + (work / "script").string(),
                                                    "--target=" + work.string()},
                                                   "", work / "run");
    EXPECT_EQ(finished.status, 2);
    EXPECT_EQ(finished.err.rfind("install: ", 0), 0u) << finished.err;
    EXPECT_EQ(finished.out, "");
    fs::remove_all(work);
}

} // namespace
