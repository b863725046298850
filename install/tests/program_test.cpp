// The built installer run from the sample disk, as a user or a script runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/font/font.h"
#include "pc/testing/live_script.h"
#include "pc/testing/pty_session.h"
#include "pc/testing/run_process.h"
#include "tools/screen_files.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::read_whole_file;
using pc::testing::run_process;

// Runs the built program from DISK_DIR as a separate process and judges it by exit status, its
// output streams and the files it leaves. SetUp clears the desktop variables, which the child
// inherits, and makes a fresh work directory for target, script, frames and trace; TearDown
// removes it. Tests with plain arguments or a complete script go through run, while those that
// need a shell, a script fed line by line or a terminal start the program themselves. Exit status
// 2 stands for bad arguments or a bad script, 1 for an installer that could not go on.
class InstallProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs on a desktop as in CI: no window can be opened.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // SDL takes its video driver from this variable when it is set, so a value inherited from
        // the caller could change whether a window opens.
        unsetenv("SDL_VIDEODRIVER");
        // The process id keeps test processes that run side by side apart; the removal below
        // clears what an earlier process with the same id may have left.
        work = fs::temp_directory_path() / ("install-program-" + std::to_string(getpid()));
        fs::remove_all(work);
        // The target has to exist beforehand, since the program refuses a drive that is not a
        // directory.
        fs::create_directories(work / "target");
    }
    void TearDown() override { fs::remove_all(work); }

    // A script is saved to a file and played through --input. With an empty script the option is
    // left out altogether, so the program gets no scripted mouse.
    pc::testing::Finished run(const std::vector<std::string>& arguments, const std::string& script = "")
    {
        std::vector<std::string> words = arguments;
        if (!script.empty()) {
            std::ofstream(work / "script") << script;
            words.push_back("--input=" + (work / "script").string());
        }
        return run_process(DISK_DIR "/install", words, "", work / "run");
    }

    fs::path work;
};

TEST_F(InstallProgram, InstallsFromTheSampleDisk)
{
    const auto finished = run({"--display=none", "--target=" + (work / "target").string(),
                               "--frames=" + (work / "frames").string(), "--trace=" + (work / "trace").string()},
                              "# the demo is chosen already; add the engine sources\n"
                              "click 64 130\n"
                              "click 90 178\n"
                              "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                              "key backspace\nkey backspace\nkey backspace\nkey backspace\n"
                              "type c:\\games\n"
                              "key enter\n"
                              "key space\n");
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");

    // New names keep the spelling typed.
    const fs::path installed = work / "target" / "games";
    for (const char* file : {"READ.ME", "DEMO/ZEDDEMO.ZIP", "ENGSRC/ZEDENGSR.ZIP"}) {
        const std::string copied = read_whole_file(installed / file);
        // Two empty reads would compare equal below, so the copy must hold something first.
        EXPECT_FALSE(copied.empty()) << file;
        // The disk is flat while the copies lie in subdirectories, hence filename(). Comparing
        // inside EXPECT_TRUE makes a mismatch name the file instead of printing both archives.
        EXPECT_TRUE(copied == read_whole_file(fs::path(DISK_DIR) / fs::path(file).filename())) << file;
    }
    EXPECT_FALSE(fs::exists(installed / "EXAMPLE"));
    EXPECT_FALSE(fs::exists(installed / "DEMOSRC"));

    // The last frame is the copy screen with its closing lines.
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(work / "frames")) frames.push_back(entry.path());
    ASSERT_FALSE(frames.empty());
    // Directory iteration has no set order. Taking the last name as the last frame relies on frame
    // names that sort in the order they were written.
    std::sort(frames.begin(), frames.end());
    pc::Screen last;
    std::string error;
    ASSERT_TRUE(tools::read_indexed_png(frames.back(), last, error)) << error;
    // Serves as a mask: the texts are drawn in colour 1 on an empty screen, and wherever that
    // leaves a 1 the frame must show 15. Pixels outside the letters are not compared, so the
    // picture behind them does not matter.
    pc::Screen expected;
    pc::draw_text(expected, 10, 190, 1, "Installation complete. Press any key");
    pc::draw_text(expected, 10, 180, 1, "Use PKUNZIP.EXE to uncompress files.");
    pc::draw_text(expected, 6, 92, 1, "Copying A:ZEDENGSR.ZIP"); // the second archive copied
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            if (expected.pixel(x, y) == 1) {
                ASSERT_EQ(last.pixel(x, y), 15) << x << "," << y;
            }

    const std::string trace = read_whole_file(work / "trace");
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(trace.rfind("mode 19\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("create c:\\games\\ENGSRC\\ZEDENGSR.ZIP -> "), std::string::npos) << trace;
}

TEST_F(InstallProgram, ADriverWritingAFifoALineAtATimeInstalls)
{
    // Each line waits until the screen it changes is saved as a frame, or
    // the copy's trace grows, so no line is there before the program has
    // acted on the one before it.
    std::vector<std::string> lines = {"click 64 130", "click 90 178"};
    // One backspace for each character of the default path C:\ZED3D\.
    for (int i = 0; i < 9; ++i) lines.push_back("key backspace");
    lines.insert(lines.end(), {"type c:\\games", "key enter", "key space"});
    const fs::path frames = work / "frames", trace = work / "trace";
    // Adds the number of frames to the size of the trace in bytes. Both only grow during a run, so
    // a higher sum means the program has acted on the line just sent.
    const auto progress = [&] {
        std::error_code no_trace;
        // Before the trace exists, the error_code form does not throw but returns the largest
        // value of its type; that must be counted as 0, or the sum would be useless.
        const auto traced = fs::file_size(trace, no_trace);
        return pc::testing::count_entries(frames) + (no_trace ? 0 : traced);
    };
    const auto live = pc::testing::run_live_script(
        DISK_DIR "/install",
        {"--display=none", "--target=" + (work / "target").string(), "--frames=" + frames.string(),
         "--trace=" + trace.string()},
        lines, progress, work / "run");
    EXPECT_EQ(live.stalled_step, -1) << "the program did not act on that line";
    EXPECT_EQ(live.finished.status, 0) << live.finished.err;
    EXPECT_EQ(live.finished.err, "");
    for (const char* file : {"READ.ME", "DEMO/ZEDDEMO.ZIP", "ENGSRC/ZEDENGSR.ZIP"})
        EXPECT_TRUE(fs::exists(work / "target" / "games" / file)) << file;
}

// Standard error names why, before the installer's own line on standard
// output; both are read as one stream, in the order they were written.
TEST_F(InstallProgram, EndsAtOnceWithoutWhatItNeedsAndSaysWhy)
{
    const std::string no_desktop = "install: no desktop to open a window on (DISPLAY is not set)\n";
    const std::string no_mouse = "install: no mouse: nothing is displayed to point at (--input=FILE plays one)\n";
    const std::string no_mode = "This program requires a 320 x 200 MCGA graphics mode.\n";
    const std::string mouse_required = "Mouse is required for install.\n";
    // Without an option a missing desktop is only reported, and the run goes on undisplayed until
    // it lacks a mouse. A display asked for by name has no such fallback: the graphics mode is
    // refused instead.
    const struct {
        std::string arguments;
        std::string output;
    } cases[] = {
        {"--display=none", no_mouse + mouse_required},
        {"", no_desktop + no_mouse + mouse_required},
        {"--display=window", no_desktop + no_mode},
        {"--display=terminal", "install: standard output is not a terminal\n" + no_mode},
    };
    for (const auto& c : cases) {
        // The shell gets the program as $0 and the option as $1. $1 is unquoted so that the empty
        // case passes no argument rather than an empty one, and exec makes the exit status the
        // program's own.
        const auto finished =
            run_process("/bin/sh", {"-c", "exec \"$0\" $1 2>&1", DISK_DIR "/install", c.arguments}, "", work / "run");
        EXPECT_EQ(finished.status, 1) << c.arguments;
        EXPECT_EQ(finished.out, c.output) << c.arguments;
    }
}

// Started under another name, as the installed zed3d-install starts it
// with its disk first: the help and the usage errors give that name, and
// the help gives that disk as --source's default.
TEST_F(InstallProgram, TellsItsOptionsUnderTheNameItWasStartedAs)
{
    // exec -a, which sets the name the program sees itself started by, is a bash feature, so
    // /bin/sh will not do here. The caller's words follow --source.
    const auto started_as = [this](const std::vector<std::string>& words) {
        std::vector<std::string> arguments = {"-c", "exec -a zed3d-install \"$0\" \"$@\"", DISK_DIR "/install",
                                              "--source=/media/disk"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return run_process("/bin/bash", arguments, "", work / "run");
    };
    const auto help = started_as({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: zed3d-install [OPTION]...\n", 0), 0u) << help.out;
    for (const char* own :
         {"--source=DIR", "--target=DIR", "--mount=L:DIR", "click X Y", "(default:\n                 /media/disk)"})
        EXPECT_NE(help.out.find(own), std::string::npos) << own;

    const auto version = started_as({"-V"});
    EXPECT_EQ(version.out.rfind("zed3d-install ", 0), 0u) << version.out;

    // The words are appended last, so nothing follows --target that could be taken as its value.
    const auto refused = started_as({"--target"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "zed3d-install: option '--target' requires an argument\n"
                           "Try 'zed3d-install --help' for more information.\n");
}

// Without a disk given, the default is the program's own directory.
TEST_F(InstallProgram, HelpGivesItsOwnDirectoryAsTheDisk)
{
    const auto help = run({"--help"});
    // Started by a path under DISK_DIR, the program still gives only the last part as its name.
    EXPECT_EQ(help.out.rfind("Usage: install [OPTION]...\n", 0), 0u);
    EXPECT_NE(help.out.find("(default: the directory\n                 that holds the program)"), std::string::npos);
}

TEST_F(InstallProgram, RefusesADriveThatIsNoDirectory)
{
    // The directory is appended directly, so the last case becomes --mount=D: followed by the
    // path. Nothing creates "missing" in the fresh work directory.
    for (const std::string option : {"--source=", "--target=", "--mount=D:"}) {
        const auto finished = run({"--display=none", option + (work / "missing").string()});
        EXPECT_EQ(finished.status, 2) << option;
        EXPECT_NE(finished.err.find("missing is not a directory"), std::string::npos) << finished.err;
    }
}

TEST_F(InstallProgram, ReportsAScriptThatDoesNotParse)
{
    // The first line is valid, so the message has to count lines to name the second.
    const auto finished = run({"--display=none"}, "click 10 10\njump 3\n");
    EXPECT_EQ(finished.status, 2);
    EXPECT_NE(finished.err.find("line 2: "), std::string::npos) << finished.err;
    EXPECT_EQ(finished.out, "");
}

TEST_F(InstallProgram, AltWithALetterInATerminalIsNoEsc)
{
    pc::testing::PtySession session({DISK_DIR "/install", "--display=terminal", "--target=" + (work / "target").string()},
                                    [] { setenv("TERM", "xterm", 1); });
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.read_until("\x1b[38;5;")) << "the options screen is drawn";
    // Until the terminal is raw, typed bytes are held back until a newline, and a lone Esc would
    // not reach the program.
    ASSERT_TRUE(session.wait_for_raw(true));
    // A terminal sends Alt with a key as Esc followed by that key. The literal is split because 5
    // is a hex digit and would otherwise be read as part of the escape \x1b.
    session.type("\x1bx\x1b" "5"); // Alt+X and Alt+5: keys the screen ignores
    // Gives a wrong reaction time to happen, and keeps draining the output meanwhile.
    for (int i = 0; i < 20; ++i) session.read_some(20);
    // With WNOHANG, waitpid returns 0 while the child is still running.
    EXPECT_EQ(waitpid(session.pid(), nullptr, WNOHANG), 0) << "the options screen stays";
    session.type("\x1b"); // a lone Esc quits
    EXPECT_EQ(session.wait(), 0);
}

} // namespace
