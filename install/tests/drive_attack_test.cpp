// The built installer against a hostile file system: every case runs the
// whole program on throwaway directories (a copy of the sample disk as A:,
// a target as C:, and an outside directory with a file to tempt it), and
// checks that nothing beside the target changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "pc/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::read_whole_file;
using pc::testing::snapshot;

std::string erase_default_path()
{
    std::string lines;
    for (int i = 0; i < 9; ++i) lines += "key backspace\n";
    return lines;
}

// The first Enter leaves the options screen with its first archive ticked, the second accepts the
// typed path, and the space is for what follows the path screen. The path field takes at most 21
// characters, so a longer path would arrive cut short.
std::string install_into(const std::string& path)
{
    return "key enter\n" + erase_default_path() + "type " + path + "\nkey enter\nkey space\n";
}

std::string report(int code, const std::string& path)
{
    return "Error " + std::to_string(code) + " during install.\nInstall Drive: A:\nInstall Path : " + path + "\n";
}

// Accepts both screens as they come up: the first archive and the default directory.
const std::string default_install = "key enter\nkey enter\nkey space\n";

// Each test gets its own tree of disk, target and outside below one work directory, and runs the
// installer as a separate process on it. The tests compare untouchable() before and after a run,
// so the first snapshot has to follow all preparation.
class DriveAttack : public testing::Test {
public:
    void SetUp() override
    {
        // With no display named in the environment, the result does not depend on the desktop the
        // tests are started from.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, so the tree is removed before use as well as in TearDown.
        work = fs::temp_directory_path() / ("install-attack-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(disk());
        fs::create_directories(target());
        // The bait has the names the installer writes below its target, READ.ME and
        // DEMO/ZEDDEMO.ZIP. A copy that followed a link to this directory would therefore
        // overwrite it and show up in the snapshot.
        fs::create_directories(outside() / "DEMO");
        // The built program lies in the same directory as the sample disk's files and is left out
        // of the copy.
        for (const auto& entry : fs::directory_iterator(DISK_DIR))
            if (entry.path().filename() != "install") fs::copy_file(entry.path(), disk() / entry.path().filename());
        std::ofstream(outside() / "READ.ME") << "outside the drives";
        std::ofstream(outside() / "DEMO" / "ZEDDEMO.ZIP") << "outside too";
    }
    void TearDown() override { fs::remove_all(work); }

    fs::path disk() const { return work / "disk"; }
    fs::path target() const { return work / "target"; }
    fs::path outside() const { return work / "outside"; }

    // Adds no --target of its own; a test that wants one passes it in arguments, which come after
    // the fixed options.
    pc::testing::Finished run(const std::string& script, std::vector<std::string> arguments = {})
    {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the program starts.
        std::ofstream(work / "script") << script;
        arguments.insert(arguments.begin(), {"--display=none", "--source=" + disk().string(),
                                             "--input=" + (work / "script").string()});
        return pc::testing::run_process(DISK_DIR "/install", arguments, "", work / "run");
    }
    pc::testing::Finished run_into_target(const std::string& script)
    {
        return run(script, {"--target=" + target().string()});
    }

    // Everything the installer must leave alone: the disk and the outside.
    std::map<std::string, std::string> untouchable() const
    {
        auto entries = snapshot(outside());
        // The prefix keeps equal names apart: both directories have a READ.ME, and without it the
        // disk's would replace the outside one in the map.
        for (auto& [name, contents] : snapshot(disk())) entries["disk/" + name] = contents;
        return entries;
    }

    fs::path work;
};

// Every case starts from an empty target, which arrange may fill; check looks at the result
// afterwards, and either may be null. The paths that must not be written to all end in code 302
// and status 1, while the hard links must not stop the install.
TEST_F(DriveAttack, EndsWithTheReportAndTouchesNothingOutside)
{
    const struct {
        const char* what;
        std::function<void(DriveAttack&)> arrange;
        std::string script;
        int status;
        std::string out;
        std::function<void(DriveAttack&)> check;
    } cases[] = {
        {"a hard link into the target",
         [](DriveAttack& t) {
             // A hard link is a second name for the same file, so writing into the existing target
             // file would change the outside READ.ME or the disk's INST1.IMG. The install has to
             // put a new file under the name instead; check then proves that the new contents
             // arrived.
             fs::create_directories(t.target() / "ZED3D" / "DEMO");
             fs::create_hard_link(t.outside() / "READ.ME", t.target() / "ZED3D" / "READ.ME");
             fs::create_hard_link(t.disk() / "INST1.IMG", t.target() / "ZED3D" / "DEMO" / "ZEDDEMO.ZIP");
         },
         default_install, 0, "",
         [](DriveAttack& t) {
             EXPECT_EQ(read_whole_file(t.target() / "ZED3D" / "READ.ME"), read_whole_file(t.disk() / "READ.ME"));
             EXPECT_EQ(read_whole_file(t.target() / "ZED3D" / "DEMO" / "ZEDDEMO.ZIP"),
                       read_whole_file(t.disk() / "ZEDDEMO.ZIP"));
         }},
        {"a path on A:", nullptr, install_into("A:\\X"), 1, report(302, "A:\\X\\"), nullptr},
        {"a path without a drive, which stays on A:", nullptr, install_into("GAMES"), 1, report(302, "GAMES\\"),
         nullptr},
        {"the root of A:", nullptr, install_into("A:\\"), 1, report(302, "A:\\"), nullptr},
        {"a path above the root of C:", nullptr, install_into("C:\\..\\X"), 1, report(302, "C:\\..\\X\\"),
         [](DriveAttack& t) { EXPECT_TRUE(fs::is_empty(t.target())); }},
        {"a target symlink leading outside",
         [](DriveAttack& t) { fs::create_directory_symlink(t.outside(), t.target() / "ZED3D"); }, default_install, 1,
         report(302, "C:\\ZED3D\\"), nullptr},
    };
    for (const auto& c : cases) {
        // Removes a symlink itself and not what it leads to, so the case that links ZED3D to the
        // outside directory leaves the bait in place.
        fs::remove_all(target());
        fs::create_directories(target());
        if (c.arrange) c.arrange(*this);
        // Taken after arrange, so that a case's own preparation does not count as a change.
        const auto before = untouchable();
        const auto finished = run_into_target(c.script);
        EXPECT_EQ(finished.status, c.status) << c.what << ": " << finished.err;
        EXPECT_EQ(finished.out, c.out) << c.what;
        // Compared inside EXPECT_TRUE, so a failure names the case without printing the contents
        // of every file.
        EXPECT_TRUE(untouchable() == before) << c.what;
        if (c.check) c.check(*this);
    }
}

// The run's own outputs and its options against what it reads: each case
// is refused before a byte is lost, or the install fails and says so.
TEST_F(DriveAttack, ItsOwnOutputsNeverCostAByte)
{
    // Differs from the disk's READ.ME, so the end of each case shows whether the file was replaced
    // or left alone.
    const std::string earlier = "the READ.ME installed before";
    const struct {
        const char* what;
        std::function<std::vector<std::string>(DriveAttack&)> arguments;
        int status;
        std::string err; // how standard error starts
        std::string out;
    } cases[] = {
        {"the recording over the script", [](DriveAttack& t) { return std::vector<std::string>{"--record=" + (t.work / "script").string()}; },
         2, "install: --record=" + (work / "script").string() + " is the input script\n", ""},
        {"the trace over the script", [](DriveAttack& t) { return std::vector<std::string>{"--trace=" + (t.work / "script").string()}; },
         2, "install: --trace=" + (work / "script").string() + " is the input script\n", ""},
        {"the trace over the disk's picture",
         [](DriveAttack& t) { return std::vector<std::string>{"--trace=" + (t.disk() / "INST1.IMG").string()}; }, 2,
         "install: --trace=" + (disk() / "INST1.IMG").string() + " lies on drive A:, the installation disk\n", ""},
        {"the recording on the disk by another way",
         [](DriveAttack& t) { return std::vector<std::string>{"--record=" + (t.work / "." / "disk" / "NEW").string()}; }, 2,
         "install: --record=" + (work / "." / "disk" / "NEW").string() + " lies on drive A:, the installation disk\n", ""},
        {"frames on the disk",
         [](DriveAttack& t) { return std::vector<std::string>{"--frames=" + (t.disk() / "frames").string()}; }, 2,
         "install: --frames=" + (disk() / "frames").string() + " lies on drive A:, the installation disk\n", ""},
        {"the trace and the recording in one file",
         [](DriveAttack& t) {
             // Neither file exists yet, so the clash has to be found from the paths given. The
             // message blames --record and names --trace as the other.
             return std::vector<std::string>{"--trace=" + (t.work / "log").string(), "--record=" + (t.work / "log").string()};
         },
         2, "install: --record=" + (work / "log").string() + " is the same file as --trace\n", ""},
        {"the trace over the READ.ME it installs",
         [](DriveAttack& t) { return std::vector<std::string>{"--trace=" + (t.target() / "ZED3D" / "READ.ME").string()}; }, 1,
         "", report(302, "C:\\ZED3D\\")},
        {"A: mounted writable", [](DriveAttack& t) { return std::vector<std::string>{"--mount=A:" + t.outside().string()}; }, 2,
         "install: --mount cannot replace drive A:", ""},
        {"C: mounted over the target",
         [](DriveAttack& t) { return std::vector<std::string>{"--mount=c:" + t.outside().string()}; }, 2,
         "install: --mount cannot replace drive C:", ""},
        {"a letter mounted twice",
         [](DriveAttack& t) {
             return std::vector<std::string>{"--mount=D:" + t.target().string(), "--mount=D:" + t.outside().string()};
         },
         2, "install: --mount gives drive D: twice", ""},
        {"a planted frame leading outside",
         [](DriveAttack& t) {
             // The link has the name of a frame file and leads to the bait. The run is expected to
             // succeed, and the snapshot shows whether a picture was written through the link.
             fs::create_directories(t.work / "frames");
             fs::create_symlink(t.outside() / "READ.ME", t.work / "frames" / "frame-0001.png");
             return std::vector<std::string>{"--frames=" + (t.work / "frames").string()};
         },
         0, "", ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(target());
        // Clears the planted link and any frames of an earlier case before the next one builds its
        // arguments.
        fs::remove_all(work / "frames");
        fs::create_directories(target() / "ZED3D");
        std::ofstream(target() / "ZED3D" / "READ.ME") << earlier;
        // Building the arguments may also create files, as the planted frame does, so it comes
        // after the clearing and before the snapshot.
        std::vector<std::string> arguments = c.arguments(*this);
        arguments.push_back("--target=" + target().string());
        std::ofstream(work / "script") << default_install;
        auto before = untouchable();
        const auto finished = run(default_install, arguments);
        EXPECT_EQ(finished.status, c.status) << c.what << ": " << finished.err;
        // Only the start is compared, as long as the expected text. An empty expectation therefore
        // matches whatever was printed, which suits the cases that get as far as installing.
        EXPECT_EQ(finished.err.substr(0, c.err.size()), c.err) << c.what;
        EXPECT_EQ(finished.out, c.out) << c.what;
        EXPECT_TRUE(untouchable() == before) << c.what;
        // Recording or tracing over the script would have emptied or changed it, so it must still
        // read as written.
        EXPECT_EQ(read_whole_file(work / "script"), default_install) << c.what;
        // The READ.ME installed whole, or the earlier one; or the trace
        // it was given to, which the install never writes over.
        const std::string read_me = read_whole_file(target() / "ZED3D" / "READ.ME");
        // Three endings are told apart. Status 0 means a full install; a failure without a report
        // was refused at the start, so the earlier file stands; a failure with a report is the
        // case whose trace is READ.ME itself.
        if (c.status == 0) {
            EXPECT_EQ(read_me, read_whole_file(disk() / "READ.ME")) << c.what;
        } else if (c.out.empty()) {
            EXPECT_EQ(read_me, earlier) << c.what;
        } else {
            // The trace must hold the refused READ.ME with its -1 and, after the close, the return
            // to mode 3. Finding all three lines in a row shows that the install did not overwrite
            // the trace and that it still ended in order.
            EXPECT_NE(read_me.find("READ.ME = -1 (an output of this run)\nclose 5 = 0\nmode 3\n"), std::string::npos)
                << read_me;
        }
    }
}

// Two installers into one target at once, the first with the larger
// archive: each ends well, and what is left is one version whole.
TEST_F(DriveAttack, TwoInstallsAtOnceLeaveWholeFiles)
{
    const fs::path other = work / "other-disk";
    // Without the recursive option this copies just the files directly in the directory, which is
    // enough as SetUp puts no directories on the disk.
    fs::copy(disk(), other);
    std::string large(64 << 20, '\0');
    // Marks the first byte of each 4096-byte block with the block's number, which wraps after 255:
    // offset 4096 gets 1, offset 1048576 gets 0 again. Blocks lost or out of place are then likely
    // to show in the comparison.
    for (std::size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<char>(i / 4096);
    std::ofstream(disk() / "ZEDDEMO.ZIP", std::ios::binary) << large;
    const std::string small = "the other disk's archive";
    std::ofstream(other / "ZEDDEMO.ZIP", std::ios::binary) << small;
    std::ofstream(work / "script") << default_install;

    // Does not go through run, which would rewrite the shared script while the other installer may
    // be reading it. Each call also names its own place for the output streams.
    auto install_from = [&](const fs::path& source, const char* streams) {
        return pc::testing::run_process(DISK_DIR "/install",
                                        {"--display=none", "--source=" + source.string(),
                                         "--target=" + target().string(), "--input=" + (work / "script").string()},
                                        "", work / streams);
    };
    pc::testing::Finished first, second;
    std::thread larger([&] { first = install_from(disk(), "first"); });
    // A head start, so that the 64 MiB copy is probably under way when the second install begins.
    // The checks do not rely on it: they hold whichever install finishes last.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    second = install_from(other, "second");
    larger.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    const std::string left = read_whole_file(target() / "ZED3D" / "DEMO" / "ZEDDEMO.ZIP");
    // Either archive may be the one left, but not a mixture or a part. EXPECT_TRUE keeps a failure
    // from printing 64 MiB, and the size hints at what went wrong.
    EXPECT_TRUE(left == large || left == small) << left.size() << " bytes, neither version";
    // No installed file has a name starting with a dot, so one found here would be a leftover of
    // the copying.
    for (const auto& entry : fs::recursive_directory_iterator(target()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path() << " left behind";
}

// A target whose name holds a newline: each event is still one line.
TEST_F(DriveAttack, ATraceLineIsOneEventWhateverThePathHolds)
{
    const fs::path odd = work / "new\nline";
    fs::create_directories(odd);
    const auto finished = run(default_install, {"--target=" + odd.string(), "--trace=" + (work / "trace").string()});
    EXPECT_EQ(finished.status, 0) << finished.err;
    std::istringstream trace(read_whole_file(work / "trace"));
    int lines = 0;
    for (std::string line; std::getline(trace, line); ++lines) {
        // A line without a space is taken whole, since find then returns npos. If the newline in
        // the path were written raw, the rest of the path would start a line of its own and fail
        // the word check below.
        const std::string word = line.substr(0, line.find(' '));
        EXPECT_TRUE(word == "mode" || word == "open" || word == "create" || word == "mkdir" || word == "read" ||
                    word == "write" || word == "close")
            << line;
        if (line.find(" C:") != std::string::npos) { // on the target
            // The newline has to appear as the four characters \x0a, which keeps the event on one
            // line and the path readable.
            EXPECT_NE(line.find("new\\x0aline"), std::string::npos) << line;
        }
    }
    // An empty trace would pass the loop without a single check.
    EXPECT_GT(lines, 10);
}

// The installer is started from a directory that no longer exists. It must give up with status 2
// and a single line on standard error, before any screen output and without changing a file.
TEST_F(DriveAttack, ADeletedCurrentDirectoryEndsAtStartUp)
{
    const fs::path gone = work / "gone";
    fs::create_directories(gone);
    // An open descriptor is the way back once the directory has been left, and close-on-exec keeps
    // it out of the installer.
    const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(home, 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    fs::remove(gone);
    const auto before = untouchable();
    const auto finished = run(default_install);
    // Goes back before the results are checked, so that a failing check cannot leave later tests
    // in the deleted directory.
    ASSERT_EQ(fchdir(home), 0);
    close(home);

    EXPECT_EQ(finished.status, 2);
    EXPECT_EQ(finished.out, "") << "the screen was never switched";
    EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    EXPECT_NE(finished.err.find("current directory"), std::string::npos) << finished.err;
    EXPECT_TRUE(untouchable() == before);
}

// A thread exchanges the target directory with a symlink to the outside
// directory as fast as it can while installs run; none may write outside.
TEST_F(DriveAttack, ASwappedTargetDirectoryNeverLeadsOutside)
{
    // The two names to be exchanged: ZED3D starts as a real directory and swap as the link to the
    // outside.
    fs::create_directories(target() / "ZED3D");
    fs::create_directory_symlink(outside(), target() / "swap");
    const auto before = untouchable();
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const std::string a = (target() / "ZED3D").string(), b = (target() / "swap").string();
        while (!stop) {
            // RENAME_EXCHANGE swaps both names in one atomic step, so ZED3D exists at every
            // moment, as the directory or as the link. Only exchanges that succeeded are counted.
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    // Ends after 40 runs or 20 seconds, whichever comes first; the time is checked between runs,
    // so the last one may go past it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int runs = 0;
    for (; runs < 40 && std::chrono::steady_clock::now() < deadline; ++runs) {
        const auto finished = run_into_target("click 60 75\nclick 60 100\nclick 60 128\n" + default_install);
        // Both endings are right: which one comes depends on what ZED3D was when the installer
        // reached it.
        EXPECT_TRUE(finished.status == 0 || finished.status == 1) << finished.status << finished.err;
    }
    // The thread must be joined before its captured variables go out of scope, and TearDown needs
    // a tree that no longer changes.
    stop = true;
    swapper.join();
    // Without enough successful exchanges the snapshot would prove nothing, for instance where the
    // file system does not support them.
    EXPECT_GT(swaps.load(), runs) << "the swap ran beside the installs";
    EXPECT_TRUE(untouchable() == before) << "after " << runs << " runs";
}

} // namespace
