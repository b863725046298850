#include "pc/terminal/display.h"

#include <csignal>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

#include "pc/terminal/query.h"
#include "pc/terminal/restore.h"

extern char** environ;

namespace pc::terminal {
namespace {

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr std::string_view mouse_on_sequence = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view pixel_mouse_on_sequence = "\x1b[?1016h";
// Mouse reports off too, harmless where they were never on.
constexpr std::string_view leave_sequence =
    "\x1b[?1016l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";
// How long a terminal may take to answer; a remote one needs a while.
constexpr int answer_timeout_ms = 300;

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(std::FILE* output, const DisplaySettings& settings, std::shared_ptr<Placement> placement,
                    OpenPicture open_picture)
        : output_(output), settings_(settings), placement_(std::move(placement)), open_picture_(open_picture)
    {
    }
    ~TerminalDisplay() override
    {
        if (showing_) leave_graphics();
    }

    void enter_graphics() override
    {
        if (showing_) return;
        showing_ = true;
        // The terminal is asked about itself once, when the first picture
        // is about to go up (not at the start, while the console may still
        // want the terminal as it was).
        if (!picture_) {
            if (settings_.answers_fd >= 0)
                answers_ = ask_terminal(settings_.answers_fd, fileno(output_), answer_timeout_ms);
            picture_.reset(open_picture_(settings_.graphics, environ, answers_.sixels));
            placement_->layout = lay_out(picture_->capabilities().protocol, size());
            placement_->pixel_mouse =
                settings_.mouse_reports && answers_.pixel_mouse && draws_pixels(picture_->capabilities().protocol);
        }
        // The same sequence takes the terminal again after Ctrl+Z and fg.
        std::string enter(enter_sequence);
        if (settings_.mouse_reports) enter += mouse_on_sequence;
        if (placement_->pixel_mouse) enter += pixel_mouse_on_sequence;
        terminal::set_screen_sequences(enter, leave_sequence);
        std::fwrite(enter.data(), 1, enter.size(), output_);
        std::fflush(output_);
        picture_->forget();
        retaken_ = screen_retaken();
    }

    void leave_graphics() override
    {
        if (!showing_) return;
        showing_ = false;
        std::fwrite(leave_sequence.data(), 1, leave_sequence.size(), output_);
        std::fflush(output_);
        terminal::clear_screen_sequences();
    }

    void present(const Screen& screen, std::optional<MouseState> pointer) override
    {
        if (!showing_) return;
        // After Ctrl+Z and fg the terminal shows a cleared screen.
        if (screen_retaken() != retaken_) {
            retaken_ = screen_retaken();
            picture_->forget();
        }
        const std::string bytes = picture_->update(screen, pointer, size());
        placement_->layout = picture_->layout();
        send(bytes);
    }

    // A resized terminal, or one handed back after Ctrl+Z.
    bool take_redraw() override { return terminal::take_redraw(); }

private:
    // A picture can be long enough to fill the terminal's buffer, and a
    // resize or Ctrl+Z while the write waits would cut it short (their
    // handlers do not restart calls) and count as output lost; those
    // signals wait until it is written.
    void send(std::string_view bytes)
    {
        sigset_t deferred, before;
        sigemptyset(&deferred);
        for (int signal_number : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&deferred, signal_number);
        pthread_sigmask(SIG_BLOCK, &deferred, &before);
        std::fwrite(bytes.data(), 1, bytes.size(), output_);
        std::fflush(output_);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    // The terminal's size; its pixels from TIOCGWINSZ, else from its
    // answer about the size of a cell.
    TerminalSize size() const
    {
        TerminalSize size;
        winsize window{};
        if (ioctl(fileno(output_), TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
            size.columns = window.ws_col;
            size.rows = window.ws_row;
            size.width = window.ws_xpixel;
            size.height = window.ws_ypixel;
        }
        if ((size.width <= 0 || size.height <= 0) && answers_.cell_width > 0) {
            size.width = size.columns * answers_.cell_width;
            size.height = size.rows * answers_.cell_height;
        }
        return size;
    }

    std::FILE* output_;
    DisplaySettings settings_;
    std::shared_ptr<Placement> placement_;
    OpenPicture open_picture_;
    TerminalAnswers answers_;
    std::unique_ptr<TerminalPicture> picture_; // from the first picture on
    bool showing_ = false;
    unsigned retaken_ = 0;
};

} // namespace

std::unique_ptr<Display> make_terminal_display(std::FILE* output, const DisplaySettings& settings,
                                               std::shared_ptr<Placement> placement, OpenPicture open_picture)
{
    return std::make_unique<TerminalDisplay>(output, settings, std::move(placement), open_picture);
}

} // namespace pc::terminal
