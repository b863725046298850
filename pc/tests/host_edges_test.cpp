// Both programs run whole against a hostile host: endless and broken
// streams, full devices, signals, closed descriptors, a dumb terminal.
// Every case runs in a throwaway directory beside an "outside" one that
// must come through unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pc/testing/pty_session.h"
#include "pc/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pc::testing::read_whole_file;
using pc::testing::snapshot;

// The build must define both macros as string literals. start() changes directory before exec, so
// a relative path would be looked up in the test's work directory.
const std::string plot3d = PLOT3D_BINARY;
const std::string installer = DISK_DIR "/install";
// The answers to one full run: the ranges and grid, the view, an empty line as the key that leaves
// the picture, and n to the question whether to go again.
const std::string session = "-1 1 -1 1 8 8\n30 45\n\nn\n";

// A child process with its standard streams set up by hand.
struct Child {
    pid_t pid = -1;
    int status = -1; // as run_process gives it; -1 while it runs

    // Waits up to the limit; kills it after that.
    int wait(std::chrono::milliseconds limit = 20s)
    {
        // Polls every 10 ms, because waitpid has no time limit of its own. A program ended by a
        // signal gives 128 plus its number, so SIGHUP (1) gives 129.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // The killed child is still waited for, so that it does not stay behind as a
                // zombie.
                waitpid(pid, &raw, 0);
                return status = -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
};

// in_child runs after fork, before exec: it sets up descriptors and signals.
Child start(const std::vector<std::string>& argv, const fs::path& cwd, const std::function<void()>& in_child)
{
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        // The directory changes before in_child runs, so relative names in redirect() and in the
        // arguments land in cwd. Failures leave by _exit with 125 to 127, which skips the exit
        // handlers and stream buffers copied from the test program.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        in_child();
        std::vector<char*> words;
        for (const auto& word : argv) words.push_back(const_cast<char*>(word.c_str()));
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    return child;
}

// Meant for the child between fork and exec: a failed open ends the calling process with status
// 125.
void redirect(int fd, const char* path, int flags)
{
    const int opened = open(path, flags, 0644);
    if (opened < 0) _exit(125);
    dup2(opened, fd);
    close(opened);
}

// Gives the text after "VmHWM:", the highest resident memory so far, as blanks, a number and "kB";
// std::stol skips the blanks and stops after the digits. The process must still be running, since
// a zombie's status has no such line and the result is then empty.
std::string peak_memory_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return line.substr(6);
    return "";
}

// Gives each test a fresh tree under the temporary directory, with work for the programs and
// outside as a witness. The process id in the name keeps test programs running side by side apart,
// and TearDown compares outside before the tree is removed.
class HostEdges : public testing::Test {
protected:
    void SetUp() override
    {
        // Child processes inherit this environment, so neither variable can lead them to the
        // desktop of whoever runs the tests.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        root = fs::temp_directory_path() / ("host-edges-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(work());
        fs::create_directories(root / "outside");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the snapshot reads it.
        std::ofstream(root / "outside" / "KEEP.TXT") << "kept\n";
        outside_before = snapshot(root / "outside");
    }
    void TearDown() override
    {
        EXPECT_EQ(snapshot(root / "outside"), outside_before) << "something outside the test changed";
        fs::remove_all(root);
    }
    fs::path work() const { return root / "work"; }
    fs::path file(const char* name) const { return work() / name; }
    void write_file(const char* name, const std::string& text) const { std::ofstream(file(name)) << text; }

    fs::path root;
    std::map<std::string, std::string> outside_before;
};

TEST_F(HostEdges, EndlessStreamsKeepMemoryBounded)
{
    // /dev/zero never brings a line end: the console cuts its line and
    // drops the rest, so the plotter reads on in little memory.
    Child reader = start({plot3d, "--display=none"}, work(), [] {
        redirect(0, "/dev/zero", O_RDONLY);
        redirect(1, "/dev/null", O_WRONLY);
    });
    // Time for the plotter to read a good deal of input; an unbounded line would have grown well
    // past the limit by then.
    std::this_thread::sleep_for(1500ms);
    const std::string peak = peak_memory_kib(reader.pid);
    // A result of 0 means the child is still running, so the peak was taken from a live process.
    EXPECT_EQ(waitpid(reader.pid, nullptr, WNOHANG), 0) << "the plotter ended on /dev/zero";
    kill(reader.pid, SIGKILL);
    reader.wait();
    ASSERT_FALSE(peak.empty());
    EXPECT_LT(std::stol(peak), 32 * 1024) << "peak memory, KiB";

    // As a script it is refused before the program starts.
    const auto run = pc::testing::run_process(installer, {"--display=none", "--input=/dev/zero"}, "", file("run"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "install: /dev/zero: line 1: longer than 65536 bytes\n");
}

TEST_F(HostEdges, OutputThatCannotBeWrittenIsReportedAndFailsTheRun)
{
    write_file("answers", session);
    const std::string answers = file("answers").string();
    Child full_output = start({plot3d, "--display=none"}, work(), [&] {
        redirect(0, answers.c_str(), O_RDONLY);
        // /dev/full opens normally and fails each write with ENOSPC, so the error appears when
        // output is written and not at the start.
        redirect(1, "/dev/full", O_WRONLY);
        redirect(2, "err", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(full_output.wait(), 1);
    EXPECT_EQ(read_whole_file(file("err")), "plot3d: cannot write standard output: No space left on device\n");

    write_file("quit", "key esc\n");
    const auto run = pc::testing::run_process(
        installer, {"--display=none", "--trace=/dev/full", "--input=" + file("quit").string()}, "", file("run"));
    // The reported error must also reach the exit status; other messages may follow the first one.
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.starts_with("install: cannot write the trace: No space left on device\n")) << run.err;
}

TEST_F(HostEdges, AClosedStandardOutputIsNeverTakenByAFile)
{
    write_file("answers", session);
    const std::string answers = file("answers").string();
    Child closed = start({plot3d, "--display=none", "--trace=trace"}, work(), [&] {
        redirect(0, answers.c_str(), O_RDONLY);
        // An open takes the lowest free descriptor, so without care the trace file would become
        // descriptor 1 and receive the dialogue too. The exact comparison below would show any
        // such text.
        close(1);
    });
    EXPECT_EQ(closed.wait(), 0);
    EXPECT_EQ(read_whole_file(file("trace")), "mode 19\nmode 3\n");
}

TEST_F(HostEdges, AnInheritedIgnoredHangupStaysIgnored)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Child nohup = start({plot3d, "--display=none"}, work(), [&] {
        // An ignored signal stays ignored across exec, which is how nohup works; the program must
        // not replace that with a handler of its own.
        signal(SIGHUP, SIG_IGN);
        dup2(ends[0], 0);
        close(ends[0]);
        // The child gives up its copy of the write end, or its standard input would never end.
        close(ends[1]);
        redirect(1, "/dev/null", O_WRONLY);
    });
    close(ends[0]);
    std::this_thread::sleep_for(300ms); // the program is waiting in its dialogue
    kill(nohup.pid, SIGHUP);
    // The answers come after the hangup, so status 0 shows that the program lived through it and
    // finished its dialogue.
    ASSERT_EQ(write(ends[1], session.data(), session.size()), static_cast<ssize_t>(session.size()));
    close(ends[1]);
    EXPECT_EQ(nohup.wait(), 0);
}

TEST_F(HostEdges, CtrlZHandsTheTerminalBackAndFgTakesItAgain)
{
    // A shell with job control, so that the plotter can really stop.
    pc::testing::PtySession shell(
        {"/bin/bash", "-c", "set -m; " + plot3d + " --display=terminal; echo \"STOPPED $(stty -g)\"; fg; echo END $?"},
        [] { setenv("TERM", "xterm", 1); });
    ASSERT_TRUE(shell.started());
    const std::string cooked = pc::testing::stty_settings(shell.device(), file("stty"));
    ASSERT_TRUE(shell.read_until("Smallest value for x?  ")) << shell.seen();
    shell.type("-1 1 -1 1 16 16\n30 45\n");
    ASSERT_TRUE(shell.read_until("\x1b[38;5;")) << shell.seen();
    ASSERT_TRUE(shell.wait_for_raw(true));

    // Later searches start here, so that output from before the stop cannot satisfy them.
    const std::size_t before_stop = shell.seen().size();
    // The suspend character is taken from the terminal's own settings rather than assumed to be
    // Ctrl+Z.
    shell.type(std::string(1, static_cast<char>(shell.settings().c_cc[VSUSP])));
    ASSERT_TRUE(shell.read_until("STOPPED ", 10s, before_stop)) << shell.seen().substr(before_stop);
    // Waits for the end of the line, so that the settings after STOPPED have arrived whole before
    // they are cut out.
    ASSERT_TRUE(shell.read_until("\n", 5s, shell.seen().find("STOPPED ", before_stop)));
    const std::string stopped = shell.seen().substr(before_stop);
    EXPECT_NE(stopped.find("\x1b[?25h\x1b[?1049l"), std::string::npos) << "cursor shown, main screen";
    // The 8 skips "STOPPED "; the last character of cooked is stty's line end, which is left out
    // on both sides.
    EXPECT_EQ(stopped.substr(stopped.find("STOPPED ") + 8, cooked.size() - 1), cooked.substr(0, cooked.size() - 1));

    // After fg: raw mode, the alternate screen and the picture again.
    const std::size_t after_fg = shell.seen().find('\n', shell.seen().find("STOPPED ", before_stop));
    ASSERT_TRUE(shell.read_until("\x1b[?1049h", 10s, after_fg));
    ASSERT_TRUE(shell.read_until("\x1b[38;5;", 10s, after_fg)) << "the picture is drawn again";
    ASSERT_TRUE(shell.wait_for_raw(true));
    shell.type("k");
    ASSERT_TRUE(shell.read_until("Again (y or n)?  ", 10s, after_fg));
    shell.type("n");
    ASSERT_TRUE(shell.read_until("END 0", 10s, after_fg)) << shell.seen().substr(after_fg);
    EXPECT_EQ(shell.wait(), 0);
}

TEST_F(HostEdges, TheEndOfStandardInputOnATerminalDisplayIsEsc)
{
    // The picture is on the terminal, the keys come from /dev/null: the
    // options screen takes Esc and the installer ends.
    pc::testing::PtySession session({installer, "--display=terminal", "--target=" + work().string()}, [] {
        setenv("TERM", "xterm", 1);
        // Standard input alone is replaced; output still goes to the pseudo-terminal.
        redirect(0, "/dev/null", O_RDONLY);
    });
    ASSERT_TRUE(session.started());
    const std::string settings_before = pc::testing::stty_settings(session.device(), file("stty"));
    EXPECT_EQ(session.wait(), 0) << session.seen();
    // The session keeps the terminal open after the program has ended, so stty can still read what
    // settings it left behind.
    EXPECT_EQ(pc::testing::stty_settings(session.device(), file("stty")), settings_before);
}

TEST_F(HostEdges, AResizedTerminalShowsTheInstallersScreenAgain)
{
    pc::testing::PtySession session({installer, "--display=terminal", "--target=" + work().string()},
                                    [] { setenv("TERM", "xterm", 1); });
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.read_until("\x1b[38;5;")) << "the options screen";
    ASSERT_TRUE(session.wait_for_raw(true));
    const std::size_t before = session.seen().size();
    session.resize(120, 45);
    // 120 x 45 cells hold a picture of 120 x 45 symbols, from the first cell.
    ASSERT_TRUE(session.read_until("\x1b[1;1H", 10s, before)) << "drawn again for the new size";
    session.type("\x1b");
    EXPECT_EQ(session.wait(), 0);
}

TEST_F(HostEdges, ADumbTerminalGetsNoEscapeSequence)
{
    for (const char* display : {"--display=none", "--display=terminal"}) {
        pc::testing::PtySession session({plot3d, display}, [] { setenv("TERM", "dumb", 1); });
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.read_until("Smallest value for x?  ")) << display;
        // All the answers are typed at once: k leaves the picture and n declines another.
        session.type("-1 1 -1 1 8 8\n30 45\nkn");
        EXPECT_EQ(session.wait(), 0) << display << session.seen();
        // wait() has collected the remaining output by now, so the search covers the whole run.
        EXPECT_EQ(session.seen().find('\x1b'), std::string::npos) << display << session.seen();
        const bool asked = std::string(display) == "--display=terminal";
        // The notice is due only if a terminal picture was asked for. The terminal turns the
        // program's \n into \r\n.
        EXPECT_EQ(session.seen().find("plot3d: this terminal cannot show a picture; showing nothing\r\n") !=
                      std::string::npos,
                  asked)
            << display;
    }
}

TEST_F(HostEdges, AScriptCannotSendEscapeSequencesThroughItsMessages)
{
    // The key name holds real control bytes that would set a window title and clear the screen.
    // The message must spell them out as visible text, so ESC becomes the four characters \x1b.
    write_file("script", "key 13\nkey \x1b]0;owned\x07\x1b[2J\n");
    const auto run = pc::testing::run_process(installer, {"--display=none", "--input=" + file("script").string()},
                                              "", file("run"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("install: ") + file("script").string() +
                           ": line 2: '\\x1b]0;owned\\x07\\x1b[2J' is neither a key code nor a key name\n");
}

} // namespace
