/*
 * Offers the raw mode functions and a screen clear behind the ConsoleTerminal interface.
 */
#include "pc/terminal/console_terminal.h"

#include "pc/terminal/restore.h"

namespace pc::terminal {
namespace {

class RestoredTerminal final : public ConsoleTerminal {
public:
    // The terminal:: prefix is needed: without it the method would call itself.
    void enter_raw_mode(int fd) override { terminal::enter_raw_mode(fd); }
    void leave_raw_mode() override { terminal::leave_raw_mode(); }
    void clear_text_screen(std::FILE* output) override
    {
        if (can_draw()) std::fputs("\x1b[2J\x1b[H", output);
    }
};

} // namespace

std::unique_ptr<ConsoleTerminal> make_console_terminal() { return std::make_unique<RestoredTerminal>(); }

} // namespace pc::terminal
