#include "pc/keyboard_console.h"

namespace pc {
namespace {

constexpr std::uint8_t enter = 13;
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t delete_key = 127; // Ctrl+Backspace
constexpr std::uint8_t escape = 27;
// Long enough for the display to answer its desktop between waits.
constexpr int wait_ms = 250;

} // namespace

std::optional<KeyPress> KeyboardConsole::next_key()
{
    for (;;) {
        const std::optional<KeyPress> key = keys_.wait_key(wait_ms);
        // The key that closing gives is not typed: the input has ended.
        if (keys_.closed()) return std::nullopt;
        if (key) return key;
    }
}

// Back over the last character, to the end of the row above when the line
// ran past the right edge.
void KeyboardConsole::erase_last()
{
    if (screen_.cursor_column() > 0) {
        screen_.write("\b \b");
        return;
    }
    if (screen_.cursor_row() == 0) return;
    const int row = screen_.cursor_row() - 1;
    screen_.set_cursor(text_columns - 1, row);
    screen_.put(' ');
    screen_.set_cursor(text_columns - 1, row);
}

std::optional<std::string> KeyboardConsole::read_line()
{
    std::string line;
    for (;;) {
        const std::optional<KeyPress> key = next_key();
        if (!key) return std::nullopt;
        const std::uint8_t code = key->code;
        if (code == enter) {
            screen_.write("\n");
            return line + "\n";
        }
        if (code == backspace || code == delete_key) {
            if (!line.empty()) {
                line.pop_back();
                erase_last();
            }
        } else if (code == escape) {
            for (; !line.empty(); line.pop_back()) erase_last();
        } else if (code >= 32) {
            if (line.size() < typed_line_limit) {
                line.push_back(static_cast<char>(code));
                screen_.put(code);
            } else {
                screen_.put(7);
            }
        }
    }
}

int KeyboardConsole::read_key()
{
    if (pending_scan_) {
        const int scan = *pending_scan_;
        pending_scan_.reset();
        return scan;
    }
    const std::optional<KeyPress> key = next_key();
    if (!key) return -1;
    if (key->code == 0) pending_scan_ = key->scan;
    return key->code;
}

} // namespace pc
