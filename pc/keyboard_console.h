// The console of a PC whose keyboard and screen are a display's own (a
// window, a browser page): lines are typed on the keyboard with their echo
// on the text screen, as DOS reads a line, and keys are taken one at a time.
#pragma once

#include <optional>
#include <string>

#include "pc/console.h"
#include "pc/input_device.h"
#include "pc/text_screen.h"

namespace pc {

// Where the keys come from.
class KeySource {
public:
    virtual ~KeySource() = default;
    // The next key, waiting up to timeout_ms; nothing when none came.
    virtual std::optional<KeyPress> wait_key(int timeout_ms) = 0;
    // True once no key can come any more (the window was closed).
    virtual bool closed() const = 0;
};

// DOS takes at most this many characters in a line; a further key rings
// the bell.
inline constexpr std::size_t typed_line_limit = 126;

class KeyboardConsole final : public ConsoleInput {
public:
    KeyboardConsole(KeySource& keys, TextScreen& screen) : keys_(keys), screen_(screen) {}

    // Printable keys are added and shown; Backspace erases the last
    // character, Esc the whole line, Enter ends it.  Other keys are ignored.
    // Nothing once the source has closed.
    std::optional<std::string> read_line() override;
    int read_key() override;
    std::optional<int> pending_scan() const override { return pending_scan_; }
    void drop_pending_scan() override { pending_scan_.reset(); }

private:
    std::optional<KeyPress> next_key();
    void erase_last();

    KeySource& keys_;
    TextScreen& screen_;
    std::optional<int> pending_scan_;
};

} // namespace pc
