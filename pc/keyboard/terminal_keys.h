// Keys of a PC keyboard out of the bytes a terminal in raw mode sends:
// characters, and the escape sequences of cursor, editing and function
// keys with their modifiers (xterm, VT220, rxvt, the Linux console), as
// the PC's keyboard table gives them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "pc/input_device.h"
#include "pc/keyboard/pc_keyboard.h"

namespace pc::keyboard {

// An xterm SGR mouse report (mode 1006): the 0-based cell under the
// pointer and the buttons held after it, in the bits of MouseState.
struct TerminalMouse {
    int column = 0;
    int row = 0;
    int buttons = 0;
    friend bool operator==(const TerminalMouse&, const TerminalMouse&) = default;
};

class TerminalKeyDecoder {
public:
    void feed(std::uint8_t byte);
    // After a quiet moment: an Esc still waiting for what follows it is the
    // Esc key, and a sequence cut short is dropped.
    void flush();
    // Whether bytes of an unfinished sequence are held back; the caller
    // calls flush() when no more come within its timeout.
    bool waiting() const { return state_ != State::ground; }

    std::optional<KeyPress> take_key();
    bool has_key() const { return !keys_.empty(); }
    std::optional<TerminalMouse> take_mouse();

private:
    enum class State { ground, escape, csi, ss3, linux_function, skip };

    void ground(std::uint8_t byte);
    void finish_csi(std::uint8_t final_byte);
    void finish_ss3(std::uint8_t final_byte);
    void finish_mouse(std::uint8_t final_byte);
    // The key as the PC gives it, with Alt when an Esc came before it.
    void deliver(HostKey key);

    State state_ = State::ground;
    std::string parameters_; // of the sequence being read, without its final byte
    int skip_ = 0;           // raw bytes of an old-style mouse report still to drop
    bool alt_prefix_ = false; // ESC ESC: Alt with the sequence that follows
    int mouse_buttons_ = 0;
    std::deque<KeyPress> keys_;
    std::deque<TerminalMouse> mice_;
};

} // namespace pc::keyboard
