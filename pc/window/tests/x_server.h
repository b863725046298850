// For the tests and the benchmark: a private X server, programs started in
// it, the X tools that drive them, and screenshots.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pc::window::testing {

using Environment = std::vector<std::pair<std::string, std::string>>;
using std::chrono::milliseconds;

// A program running in the background.  Its standard input is a pipe that
// the caller writes to, or /dev/null; its output goes to files.  It is
// killed if it outlives its owner.
class Process {
public:
    struct Setup {
        std::vector<std::string> command;
        Environment environment; // added to this process's own
        std::filesystem::path out_file = "/dev/null";
        std::filesystem::path err_file = "/dev/null";
        bool input_pipe = false;
        // Where the program starts; empty: this process's own directory.
        std::filesystem::path directory;
        // Further file descriptors of this process that the program gets,
        // as (ours, its number).
        std::vector<std::pair<int, int>> descriptors;
    };

    static std::unique_ptr<Process> start(const Setup& setup, std::string& error);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool write_input(std::string_view text);
    void close_input();
    // The exit status (128 + signal when killed), or nothing if it is still
    // running when the limit has passed.
    std::optional<int> wait(milliseconds limit);
    void stop(); // SIGTERM, then SIGKILL if it lingers

private:
    Process(pid_t pid, int input) : pid_(pid), input_(input) {}

    pid_t pid_;
    int input_;
    std::optional<int> status_;
};

struct Ran {
    int status = -1; // -1 when it had to be killed at its limit
    std::string out;
};
// A short command run to its end, its standard output collected.
Ran run_command(const std::vector<std::string>& command, const Environment& environment, milliseconds limit);

// Xvfb on a display number of its own choosing, 1280 x 1024 at 24 bits.
class XServer {
public:
    static std::unique_ptr<XServer> start(const std::filesystem::path& work, std::string& error);

    const std::string& display() const { return display_; }
    // What a program run on this server needs: its DISPLAY, the X11 video
    // driver and sound that goes nowhere.
    Environment environment() const;

private:
    XServer(std::unique_ptr<Process> process, std::string display)
        : process_(std::move(process)), display_(std::move(display))
    {
    }

    std::unique_ptr<Process> process_;
    std::string display_;
};

// Polls `ready` every 20 ms until it holds or the limit passes.
template <typename Ready>
bool wait_until(Ready ready, milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

// The file's text, empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// The desktop as the tests drive it, through xdotool.
class Desktop {
public:
    explicit Desktop(const XServer& server) : environment_(server.environment()) {}

    // The window with this exact title, waited for until the limit;
    // only_visible leaves out windows that are not shown.
    std::optional<std::string> find_window(const std::string& title, bool only_visible, milliseconds limit) const;
    bool has_visible_window(const std::string& title) const;
    struct Size {
        int width = 0, height = 0;
    };
    std::optional<Size> window_size(const std::string& window) const;
    bool resize(const std::string& window, int width, int height) const;
    bool focus(const std::string& window) const;
    // Moves the mouse to screen pixel (x, y) of the picture, where the
    // window shows it at its present size; or clicks the left button there.
    bool move_to_screen_pixel(const std::string& window, int x, int y) const;
    bool click_screen_pixel(const std::string& window, int x, int y) const;
    bool keys(const std::vector<std::string>& names) const;
    // Keys sent to the window whether or not it is shown or has the focus.
    bool keys_to_window(const std::string& window, const std::vector<std::string>& names) const;
    bool type(const std::string& text) const;
    // As the close button of a window manager does: WM_DELETE_WINDOW.
    bool request_close(const std::string& window) const;

    const Environment& environment() const { return environment_; }

private:
    bool xdotool(const std::vector<std::string>& arguments) const;

    Environment environment_;
};

// Pixels as 0xRRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A window's contents through xwd.
std::optional<Image> screenshot(const Desktop& desktop, const std::string& window, std::string& error);
// The XWD format that xwd writes, in its TrueColor forms.
std::optional<Image> parse_xwd(const std::string& data, std::string& error);
// A PNG file's pixels.
std::optional<Image> read_png(const std::filesystem::path& file, std::string& error);

} // namespace pc::window::testing
