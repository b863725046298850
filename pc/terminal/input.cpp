#include "pc/terminal/input.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "pc/keyboard/terminal_keys.h"
#include "pc/terminal/restore.h"

namespace pc::terminal {
namespace {

constexpr auto lone_escape_wait = std::chrono::milliseconds(50);
// How long a read that finds nothing waits for the terminal: long enough
// that a waiting screen costs next to nothing (a byte ends the wait at
// once), short while an escape sequence is half read, so that a lone Esc
// is taken close to lone_escape_wait after it came.
constexpr int quiet_wait_ms = 50;
constexpr int sequence_wait_ms = 5;

class TerminalInput final : public InputDevice {
public:
    TerminalInput(int input_fd, bool with_mouse, std::shared_ptr<const Placement> placement)
        : input_fd_(input_fd), with_mouse_(with_mouse), placement_(std::move(placement))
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
        // Reports up to the first that presses or lets go a button, so that
        // a click whose press and release arrive together (over a network,
        // or from a quick hand) is seen down before it is seen up.
        while (auto report = decoder_.take_mouse()) {
            const Layout& layout = placement_->layout;
            const int buttons_before = mouse_.buttons;
            mouse_ = placement_->pixel_mouse ? screen_pixel_at_pixel(layout, report->column, report->row)
                                             : screen_pixel_at_cell(layout, report->column, report->row);
            mouse_.buttons = report->buttons;
            if (mouse_.buttons != buttons_before) break;
        }
        return mouse_;
    }

    bool has_mouse() const override { return with_mouse_; }

private:
    // Takes what the terminal has sent.  A program that polls without pause
    // would spin a core, so a read that finds nothing waits a while.
    void pump()
    {
        if (ended_) {
            decoder_.flush();
            return;
        }
        pollfd request{input_fd_, POLLIN, 0};
        if (poll(&request, 1, decoder_.waiting() ? sequence_wait_ms : quiet_wait_ms) > 0) {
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
    bool with_mouse_;
    std::shared_ptr<const Placement> placement_;
    keyboard::TerminalKeyDecoder decoder_;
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

std::unique_ptr<InputDevice> make_terminal_input(int input_fd, bool with_mouse,
                                                 std::shared_ptr<const Placement> placement)
{
    return std::make_unique<TerminalInput>(input_fd, with_mouse, std::move(placement));
}

} // namespace pc::terminal
