// Keys and mouse as a PC program polls them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// A key as the PC BIOS gives it: a character code and 0, or 0 and the scan
// code of an extended key (75 is cursor left).
struct KeyPress {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

inline constexpr int left_button = 1;
inline constexpr int right_button = 2;
inline constexpr int middle_button = 4;

// Position in screen pixels (0..319, 0..199) and buttons in bits 0, 1, 2.
struct MouseState {
    int x = 0;
    int y = 0;
    int buttons = 0;
    friend bool operator==(const MouseState&, const MouseState&) = default;
};

// Where keys and the mouse come from: a script, a terminal, a window.
// Both reads return at once.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    virtual std::optional<KeyPress> poll_key() = 0;
    virtual MouseState read_mouse() = 0;
    virtual bool has_mouse() const = 0;
    // True once no more input can come: a script that has run out.
    virtual bool ended() const { return false; }
    // Console lines, for a device that carries them (a script): the next
    // line, ending in "\n", or nothing at the end of input.
    virtual bool gives_lines() const { return false; }
    virtual std::optional<std::string> read_line() { return std::nullopt; }
};

} // namespace pc
