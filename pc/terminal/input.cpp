#include "pc/terminal/input.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "pc/display.h"
#include "pc/input/terminal_keys.h"
#include "pc/terminal/restore.h"

namespace pc {
namespace {

constexpr auto lone_escape_wait = std::chrono::milliseconds(50);

class TerminalInput final : public InputDevice {
public:
    TerminalInput(int input_fd, int output_fd, bool with_mouse)
        : input_fd_(input_fd), output_fd_(output_fd), with_mouse_(with_mouse)
    {
        terminal::enter_raw_mode(input_fd_);
    }
    ~TerminalInput() override { terminal::leave_raw_mode(); }

    std::optional<KeyPress> poll_key() override
    {
        pump();
        if (auto key = decoder_.take_key()) return key;
        // Once the terminal is gone, every key is Esc, as at the end of a
        // script: the program leaves its screen instead of waiting for ever.
        if (ended_) return KeyPress{27, 0};
        return std::nullopt;
    }

    MouseState read_mouse() override
    {
        pump();
        while (auto report = decoder_.take_mouse()) {
            int columns = 80, rows = 24;
            winsize size{};
            if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
                columns = size.ws_col;
                rows = size.ws_row;
            }
            mouse_ = cell_to_pixel(report->column, report->row, columns, rows);
            mouse_.buttons = report->buttons;
        }
        return mouse_;
    }

    bool has_mouse() const override { return with_mouse_; }

private:
    // Takes what the terminal has sent.  A program that polls without pause
    // would spin a core, so a read that finds nothing waits a little.
    void pump()
    {
        if (ended_) {
            decoder_.flush();
            return;
        }
        pollfd request{input_fd_, POLLIN, 0};
        if (poll(&request, 1, 5) > 0) {
            unsigned char bytes[256];
            const ssize_t got = ::read(input_fd_, bytes, sizeof bytes);
            for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[i]);
            if (got > 0) last_byte_ = std::chrono::steady_clock::now();
            // The end of the input (a hang-up, a closed descriptor) stays
            // readable for ever; polling it again would spin a core.
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) ended_ = true;
        }
        if (decoder_.waiting() && std::chrono::steady_clock::now() - last_byte_ > lone_escape_wait) decoder_.flush();
    }

    int input_fd_;
    int output_fd_;
    bool with_mouse_;
    input::TerminalKeyDecoder decoder_;
    MouseState mouse_;
    std::chrono::steady_clock::time_point last_byte_;
    bool ended_ = false;
};

} // namespace

bool terminal_reports_mouse()
{
    const char* name = std::getenv("TERM");
    return name && *name && std::strcmp(name, "dumb") != 0 && std::strcmp(name, "linux") != 0;
}

MouseState cell_to_pixel(int column, int row, int columns, int rows)
{
    const HalfBlockSize size = fit_half_blocks(columns, rows);
    const int text_rows = (size.half_rows + 1) / 2;
    const int left = (columns - size.columns) / 2;
    const int top = (rows - text_rows) / 2;
    int picture_column = column - left;
    int half_row = 2 * (row - top);
    picture_column = picture_column < 0 ? 0 : picture_column >= size.columns ? size.columns - 1 : picture_column;
    half_row = half_row < 0 ? 0 : half_row >= size.half_rows ? size.half_rows - 1 : half_row;
    // The middle of the cell, in screen pixels.
    const int x = (2 * picture_column + 1) * screen_width / (2 * size.columns);
    const int y = (2 * half_row + 2) * screen_height / (2 * size.half_rows);
    MouseState state;
    state.x = x > screen_width - 1 ? screen_width - 1 : x;
    state.y = y > screen_height - 1 ? screen_height - 1 : y;
    return state;
}

std::unique_ptr<InputDevice> make_terminal_input(int input_fd, int output_fd, bool with_mouse)
{
    return std::make_unique<TerminalInput>(input_fd, output_fd, with_mouse);
}

} // namespace pc
