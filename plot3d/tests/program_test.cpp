// The built program as a user runs it: a piped session, its options, and
// the terminal it leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "pc/png_frame.h"
#include "pc/testing/run_process.h"
#include "plot_fixture.h"

namespace {

namespace fs = std::filesystem;

using pc::testing::Finished;

fs::path scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("plot3d-test-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& file) { return pc::testing::read_whole_file(file); }

Finished run_plot3d(const std::vector<std::string>& arguments, const std::string& input)
{
    return pc::testing::run_process(PLOT3D_BINARY, arguments, input, scratch("run"));
}

TEST(Program, APipedSessionGivesTheDialogueAndOneFrame)
{
    const fs::path frames = scratch("frames") / "new";
    const Finished run =
        run_plot3d({"--display=none", "--frames=" + frames.string()}, "-1 1 -1 1 64 128\n30 45\n\nn\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string title = std::string(29, ' ') + "Three Dimensional Plot\n\n\n\n";
    EXPECT_EQ(run.out, title +
                           "Smallest value for x?  Largest value for x?  Smallest value for y?  Largest value for y?  "
                           "Number of divisions for x?  Number of divisions for y?  "
                           "Rotation about the z-axis (degrees)?  Tilt about the resulting y-axis (degrees)?  "
                           "After the plot is displayed, press a key to continue.\n"
                           "Evaluating function...\nAdjusting perspective...\nSorting points...\n" +
                           title + "Again (y or n)?  n\n");
    ASSERT_TRUE(fs::exists(frames / "frame-0001.png"));
    EXPECT_FALSE(fs::exists(frames / "frame-0002.png"));

    // The frame is the picture that the phases draw on the same grid.
    TestMachine test;
    GridStorage storage;
    set_up_view(storage, {-1, 1, -1, 1, 64, 128}, {30, 45});
    evaluate_grid();
    adjust_perspective();
    sort_by_distance();
    set_up_display();
    draw_facets();
    std::string error;
    const fs::path expected = scratch("expected") / "frame.png";
    ASSERT_TRUE(pc::write_png_frame(expected, test.machine().screen(), error)) << error;
    EXPECT_EQ(slurp(frames / "frame-0001.png"), slurp(expected));
}

TEST(Program, TellsItsOptions)
{
    const Finished help = run_plot3d({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: plot3d [OPTION]...\n", 0), 0u);
    EXPECT_NE(help.out.find("--frames=DIR"), std::string::npos);

    const Finished version = run_plot3d({"--version"}, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("plot3d ", 0), 0u);

    for (const char* wrong : {"--fast", "--display=vga", "more"}) {
        const Finished refused = run_plot3d({wrong}, "");
        EXPECT_EQ(refused.status, 2) << wrong;
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')).rfind("plot3d: ", 0), 0u) << refused.err;
        EXPECT_NE(refused.err.find("Usage: plot3d"), std::string::npos);
    }
}

TEST(Program, AWindowItCannotOpenFallsBackWithOneLine)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    const Finished run = run_plot3d({"--display=window"}, "0 1 0 1 2 2\n0 0\n\nn");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.out.find("Again (y or n)?  n\n"), std::string::npos);
}

// Reads what the program writes to the terminal until `wanted` appears or
// the deadline passes.
bool read_until(int master, std::string& seen, const std::string& wanted, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.find(wanted) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd request{master, POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) return false;
        seen.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

// The terminal's settings as stty prints them, to compare before and after.
std::string stty_settings(const std::string& device)
{
    return pc::testing::run_process("/bin/stty", {"-g", "-F", device}, "", scratch("stty")).out;
}

struct SignalCase {
    const char* name;
    int signal;
    bool from_the_keyboard; // the terminal's interrupt key rather than kill()
};

void expect_terminal_restored_after(const SignalCase& c)
{
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("COLORTERM", "truecolor", 1);
        execl(PLOT3D_BINARY, PLOT3D_BINARY, "--display=terminal", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string device = ptsname(master);
    const int terminal = open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    const std::string settings_before = stty_settings(device);
    ASSERT_FALSE(settings_before.empty());

    std::string seen;
    ASSERT_TRUE(read_until(master, seen, "Smallest value for x?  ", std::chrono::seconds(10))) << seen;
    const std::string answers = "-1 1 -1 1 16 16\n30 45\n";
    ASSERT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    // The picture goes up on the alternate screen; once drawn, the program
    // waits for its key with the terminal in raw mode.
    ASSERT_TRUE(read_until(master, seen, "\x1b[?1049h", std::chrono::seconds(10))) << seen;
    termios during{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd request{master, POLLIN, 0};
        if (poll(&request, 1, 20) > 0) {
            char chunk[4096];
            const ssize_t got = read(master, chunk, sizeof chunk);
            if (got > 0) seen.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        tcgetattr(terminal, &during);
        if (!(during.c_lflag & ICANON)) break;
    }
    EXPECT_FALSE(during.c_lflag & ICANON) << c.name;
    EXPECT_FALSE(during.c_lflag & ECHO) << c.name;
    EXPECT_NE(seen.find("\u2580\x1b[0m"), std::string::npos) << c.name;

    if (c.from_the_keyboard) {
        const char interrupt = static_cast<char>(before.c_cc[VINTR]);
        ASSERT_EQ(write(master, &interrupt, 1), 1);
    } else {
        kill(pid, c.signal);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << " " << status;
    read_until(master, seen, "\x1b[?1049l", std::chrono::seconds(2));
    EXPECT_NE(seen.find("\x1b[?25h\x1b[?1049l"), std::string::npos) << c.name << ": cursor shown, alternate screen left";
    EXPECT_EQ(stty_settings(device), settings_before) << c.name;
    close(terminal);
    close(master);
}

TEST(Program, ASignalDuringThePictureRestoresTheTerminal)
{
    const SignalCase cases[] = {
        {"Ctrl+C", SIGINT, true},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
    };
    for (const auto& c : cases) expect_terminal_restored_after(c);
}

TEST(Program, RandomInputNeverHangsOrCrashes)
{
    // Whatever the bytes, the dialogue ends: at the end of input at the
    // latest, with status 1, or normally.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int round = 0; round < 8; ++round) {
        std::string bytes(4096, '\0');
        for (char& byte : bytes) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            byte = static_cast<char>(state);
        }
        if (round % 2) bytes = "-1 1 -1 1 8 8\n" + bytes; // past the dialogue into the views
        const Finished run = run_plot3d({"--display=none"}, bytes);
        EXPECT_TRUE(run.status == 0 || run.status == 1) << "round " << round << ": status " << run.status;
    }
    // Keys from a script of random keys and clicks: the views end when the
    // script does, at the latest.
    const fs::path script = scratch("script") / "keys";
    {
        std::ofstream out(script);
        for (int line = 0; line < 200; ++line) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            if (state % 3 == 0)
                out << "click " << state % 320 << " " << (state >> 20) % 200 << "\n";
            else
                out << (state % 3 == 1 ? "key " : "ext ") << (state >> 8) % 256 << "\n";
        }
    }
    std::string dialogue = "-1 1 -1 1 8 8\n";
    for (int view = 0; view < 100; ++view) dialogue += std::to_string(view * 7) + " 45\n";
    const Finished scripted = run_plot3d({"--display=none", "--input=" + script.string()}, dialogue);
    EXPECT_TRUE(scripted.status == 0 || scripted.status == 1) << scripted.status << scripted.err;
}

} // namespace
