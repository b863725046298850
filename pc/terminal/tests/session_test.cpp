// The plotter's piped session on a terminal (a pseudo-terminal of 100 x 40
// cells of 10 x 20 pixels): what it sends, read as a terminal would, shows
// its frame three times as large, pixel for pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator.h"
#include "pc/window/tests/x_server.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty directory under one named after the process, so concurrent runs stay apart.
// Whatever was there is deleted first, so an old frame cannot pass for a new one.
fs::path scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("terminal-test-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The status stays -1 when the pipe, the fork or the write of the dialogue fails, so a caller that
// expects 0 notices.
struct Session {
    int status = -1;
    std::string terminal; // everything written to the terminal
};

// Standard input is a pipe carrying the dialogue; standard output the
// pseudo-terminal.
Session run_on_terminal(const std::vector<std::string>& arguments, const std::string& dialogue)
{
    Session session;
    int input[2];
    if (pipe(input) != 0) return session;
    int master = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    size.ws_xpixel = 1000;
    size.ws_ypixel = 800;
    // If the program ends before reading its input, the write below then returns an error instead
    // of killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The child starts with the pseudo-terminal as its standard input, output and error, already
    // at the size given, so the program can read cells and pixels from it.
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return session;
    if (pid == 0) {
        // Replaces standard input alone; output and error stay on the pseudo-terminal.
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        // A copy of the write end left open in the child would keep its own input from ever
        // reaching end of file.
        close(input[1]);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        // The pointers refer to the caller's strings, which live until execv replaces the process;
        // the list has to end in a null pointer.
        std::vector<char*> argv{const_cast<char*>(PLOT3D_BINARY)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(PLOT3D_BINARY, argv.data());
        // Reached only when execv fails. Unlike exit, _exit skips the exit handlers and buffered
        // output copied from the test process.
        _exit(127);
    }
    close(input[0]);
    // The dialogue is written whole before any output is read, which works because a few dozen
    // bytes fit in the pipe's buffer.
    const ssize_t wrote = write(input[1], dialogue.data(), dialogue.size());
    // Gives the program end of file after the last line of the dialogue.
    close(input[1]);
    if (wrote != static_cast<ssize_t>(dialogue.size())) return session;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd request{master, POLLIN, 0};
        // Waits at most 100 ms, so a quiet spell is used to see whether the program has ended and
        // the deadline is looked at again.
        if (poll(&request, 1, 100) <= 0) {
            if (waitpid(pid, &session.status, WNOHANG) == pid) break;
            continue;
        }
        char chunk[65536];
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) break; // EIO once the program has gone
        session.terminal.append(chunk, static_cast<std::size_t>(got));
    }
    if (waitpid(pid, &session.status, 0) == pid) session.status = WIFEXITED(session.status) ? WEXITSTATUS(session.status) : 128;
    close(master);
    return session;
}

// Each of the three channels may be off by the tolerance on its own; bits above them do not count.
bool close_to(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > tolerance) return false;
    return true;
}

class PlotterOnATerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(PlotterOnATerminal, ShowsTheFrameThreeTimesAsLarge)
{
    const std::string protocol = GetParam();
    const fs::path frames = scratch("frames-" + protocol);
    // The program saves its frames as PNG files while it draws on the terminal, and the saved
    // frame is the reference for what the terminal shows.
    const Session session = run_on_terminal(
        {"--display=terminal", "--terminal-graphics=" + protocol, "--frames=" + frames.string()},
        "-1 1 -1 1 24 24\n30 45\n\nn\n");
    ASSERT_EQ(session.status, 0) << session.terminal.substr(0, 2000);

    // The picture: from entering the alternate screen to leaving it.
    const std::size_t enter = session.terminal.find("\x1b[?1049h");
    // When enter was not found, searching from npos finds nothing either, so both checks can wait
    // until after this line.
    const std::size_t leave = session.terminal.find("\x1b[?1016l", enter);
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    pc::terminal::testing::Emulator terminal(100, 40, 10, 20);
    // Text written before and after the alternate screen is cut away, so the emulator reads the
    // picture's part alone.
    ASSERT_TRUE(terminal.feed(std::string_view(session.terminal).substr(enter, leave - enter))) << terminal.error();
    EXPECT_GE(terminal.images(), 1);

    std::string error;
    const auto frame = pc::window::testing::read_png(frames / "frame-0001.png", error);
    ASSERT_TRUE(frame) << error;
    // 960 x 720 from the third cell of the second row; the last row free.
    const int tolerance = protocol == "sixel" ? 2 : 0;
    int wrong = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 960; ++x) {
            const std::uint32_t want = frame->at(x / 3, (2 * y + 1) * 200 / 1440);
            // The offsets are two cells of 10 pixels across and one of 20 down.
            const std::uint32_t got = terminal.pixel(20 + x, 20 + y);
            if (!close_to(got, want, tolerance) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
    for (int x = 0; x < 1000; x += 10)
        EXPECT_EQ(terminal.pixel(x, 790), pc::terminal::testing::unpainted) << "nothing on the last row";
}

// The same word serves as the value of --terminal-graphics and as the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Protocols, PlotterOnATerminal, ::testing::Values("sixel", "kitty", "iterm"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
