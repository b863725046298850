// For tests: one table of keys as each door receives them, and what a PC
// program reads for each.  Every door's test runs its own decoder over the
// columns it has; a column left empty is a key that door cannot tell.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pc/input_device.h"

namespace pc::keyboard::testing {

// Modifiers of the window's and the page's events.
inline constexpr unsigned with_shift = 1, with_ctrl = 2, with_alt = 4, with_num_lock = 8;

// Rows fill the fields by position, so a field put in the middle would shift the values after it.
// In the shift+tab row, extended(15) is pc, "\x1b[Z" is terminal, "Tab" is the scan code's name,
// with_shift is modifiers, and the last two "Tab" are web_key and web_code.
struct DoorKey {
    const char* name;
    // No value means that the program reads nothing for the key, which is a result to check and
    // not a row to pass over. The terminal test feeds the bytes of ctrl+alt+f1 and expects an
    // empty list of keys; it skips ctrl+1 only because that row's terminal column is empty.
    std::optional<KeyPress> pc;
    // The bytes a terminal sends; empty where it sends none of its own.
    std::string_view terminal;
    // The window: SDL's name of the scan code ("F6", "A", "Keypad 4") and
    // the modifiers; a one-character key name below is also the text the
    // window brings with the key.
    const char* sdl_scancode;
    // The with_ bits joined: ctrl+shift+z has 2 | 1 = 3. A terminal carries modifiers inside its
    // bytes, with other numbers: Ctrl is 2 here but parameter 5 in "\x1b[1;5P". Num Lock turns
    // keypad 4 from scan code 75 into the character '4', and Shift with Num Lock (1 | 8 = 9) gives
    // keypad 7 its scan code, 71.
    unsigned modifiers;
    // The page: KeyboardEvent.key and .code (with the same modifiers).
    const char* web_key;
    // Needed beside web_key where two keys share a name: Enter and keypad Enter both give "Enter",
    // and only "NumpadEnter" tells them apart. Keypad 4 without Num Lock likewise shares
    // "ArrowLeft" with the cursor key.
    const char* web_code;
};

// The cast keeps the low eight bits, so code must lie in 1 to 255; a zero code would make the key
// look extended.
inline KeyPress character(int code) { return {static_cast<std::uint8_t>(code), 0}; }
// Code 0 is what sets an extended key apart: Machine::get_key returns the 0 first and the scan
// code on the next call. Scan codes above 127, such as 165 for alt+tab, fit because the byte is
// unsigned.
inline KeyPress extended(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }

// Hands out one table, built on the first call; as the function is inline, the test files that
// include it share that table. The text columns point into string literals, so they stay valid for
// the whole run.
inline const std::vector<DoorKey>& door_keys()
{
    // Where a hex digit follows an escape the literal is split, as in "\x1b" "a", because a hex
    // escape takes in all the hex digits after it; "\x1bq" needs no split. ctrl+2 states its
    // length because a view made from "\0" alone stops at the zero, and the terminal test would
    // skip the row as empty. Plain F1 to F10 are 58 + n, with Shift 83 + n, Ctrl 93 + n and Alt
    // 103 + n, so shift+f6 is 89; F11 and F12 lie apart, from 133 up.
    static const std::vector<DoorKey> keys = {
        // Characters.
        {"a", character('a'), "a", "A", 0, "a", "KeyA"},
        {"shift+a", character('A'), "A", "A", with_shift, "A", "KeyA"},
        {"shift+2", character('@'), "@", "2", with_shift, "@", "Digit2"},
        {"space", character(' '), " ", "Space", 0, " ", "Space"},
        {"enter", character(13), "\r", "Return", 0, "Enter", "Enter"},
        {"keypad enter", character(13), "\x1bOM", "Keypad Enter", 0, "Enter", "NumpadEnter"},
        {"ctrl+enter", character(10), "", "Return", with_ctrl, "Enter", "Enter"},
        {"escape", character(27), "\x1b", "Escape", 0, "Escape", "Escape"},
        {"backspace", character(8), "\x7f", "Backspace", 0, "Backspace", "Backspace"},
        {"ctrl+backspace", character(127), "", "Backspace", with_ctrl, "Backspace", "Backspace"},
        {"tab", character(9), "\t", "Tab", 0, "Tab", "Tab"},
        {"shift+tab", extended(15), "\x1b[Z", "Tab", with_shift, "Tab", "Tab"},
        {"ctrl+a", character(1), "\x01", "A", with_ctrl, "a", "KeyA"},
        {"ctrl+shift+z", character(26), "\x1a", "Z", with_ctrl | with_shift, "Z", "KeyZ"},
        {"ctrl+[", character(27), "", "[", with_ctrl, "[", "BracketLeft"},
        {"ctrl+2", extended(3), std::string_view("\0", 1), "2", with_ctrl, "2", "Digit2"},
        {"ctrl+1", std::nullopt, "", "1", with_ctrl, "1", "Digit1"},
        // Alt with a key: the key's scan code.
        {"alt+a", extended(30), "\x1b" "a", "A", with_alt, "a", "KeyA"},
        {"alt+q", extended(16), "\x1bq", "Q", with_alt, "q", "KeyQ"},
        {"alt+z", extended(44), "\x1bz", "Z", with_alt, "z", "KeyZ"},
        {"alt+shift+m", extended(50), "\x1bM", "M", with_alt | with_shift, "M", "KeyM"},
        {"alt+1", extended(120), "\x1b" "1", "1", with_alt, "1", "Digit1"},
        {"alt+2", extended(121), "\x1b" "2", "2", with_alt, "2", "Digit2"},
        {"alt+0", extended(129), "\x1b" "0", "0", with_alt, "0", "Digit0"},
        {"alt+-", extended(130), "\x1b-", "-", with_alt, "-", "Minus"},
        {"alt+=", extended(131), "\x1b=", "=", with_alt, "=", "Equal"},
        {"alt+backspace", extended(14), "\x1b\x7f", "Backspace", with_alt, "Backspace", "Backspace"},
        {"alt+tab", extended(165), "\x1b\t", "Tab", with_alt, "Tab", "Tab"},
        // The function keys.
        {"f1", extended(59), "\x1bOP", "F1", 0, "F1", "F1"},
        {"f4", extended(62), "\x1bOS", "F4", 0, "F4", "F4"},
        {"f5", extended(63), "\x1b[15~", "F5", 0, "F5", "F5"},
        {"f6", extended(64), "\x1b[17~", "F6", 0, "F6", "F6"},
        {"f10", extended(68), "\x1b[21~", "F10", 0, "F10", "F10"},
        {"f11", extended(133), "\x1b[23~", "F11", 0, "F11", "F11"},
        {"f12", extended(134), "\x1b[24~", "F12", 0, "F12", "F12"},
        {"shift+f1", extended(84), "\x1b[1;2P", "F1", with_shift, "F1", "F1"},
        {"shift+f6", extended(89), "\x1b[17;2~", "F6", with_shift, "F6", "F6"},
        {"shift+f10", extended(93), "\x1b[21;2~", "F10", with_shift, "F10", "F10"},
        {"ctrl+f1", extended(94), "\x1b[1;5P", "F1", with_ctrl, "F1", "F1"},
        {"ctrl+f10", extended(103), "\x1b[21;5~", "F10", with_ctrl, "F10", "F10"},
        {"alt+f1", extended(104), "\x1b[1;3P", "F1", with_alt, "F1", "F1"},
        {"alt+f10", extended(113), "\x1b[21;3~", "F10", with_alt, "F10", "F10"},
        {"shift+f11", extended(135), "\x1b[23;2~", "F11", with_shift, "F11", "F11"},
        {"shift+f12", extended(136), "\x1b[24;2~", "F12", with_shift, "F12", "F12"},
        {"ctrl+f11", extended(137), "\x1b[23;5~", "F11", with_ctrl, "F11", "F11"},
        {"ctrl+f12", extended(138), "\x1b[24;5~", "F12", with_ctrl, "F12", "F12"},
        {"alt+f11", extended(139), "\x1b[23;3~", "F11", with_alt, "F11", "F11"},
        {"alt+f12", extended(140), "\x1b[24;3~", "F12", with_alt, "F12", "F12"},
        {"ctrl+alt+f1", std::nullopt, "\x1b[1;7P", "F1", with_ctrl | with_alt, "F1", "F1"},
        // The cursor and editing keys.
        {"up", extended(72), "\x1b[A", "Up", 0, "ArrowUp", "ArrowUp"},
        {"down", extended(80), "\x1bOB", "Down", 0, "ArrowDown", "ArrowDown"},
        {"left", extended(75), "\x1b[D", "Left", 0, "ArrowLeft", "ArrowLeft"},
        {"right", extended(77), "\x1b[C", "Right", 0, "ArrowRight", "ArrowRight"},
        {"shift+left", extended(75), "\x1b[1;2D", "Left", with_shift, "ArrowLeft", "ArrowLeft"},
        {"home", extended(71), "\x1b[H", "Home", 0, "Home", "Home"},
        {"end", extended(79), "\x1b[4~", "End", 0, "End", "End"},
        {"page up", extended(73), "\x1b[5~", "PageUp", 0, "PageUp", "PageUp"},
        {"page down", extended(81), "\x1b[6~", "PageDown", 0, "PageDown", "PageDown"},
        {"insert", extended(82), "\x1b[2~", "Insert", 0, "Insert", "Insert"},
        {"delete", extended(83), "\x1b[3~", "Delete", 0, "Delete", "Delete"},
        {"ctrl+left", extended(115), "\x1b[1;5D", "Left", with_ctrl, "ArrowLeft", "ArrowLeft"},
        {"ctrl+right", extended(116), "\x1b[1;5C", "Right", with_ctrl, "ArrowRight", "ArrowRight"},
        {"ctrl+up", extended(141), "\x1b[1;5A", "Up", with_ctrl, "ArrowUp", "ArrowUp"},
        {"ctrl+down", extended(145), "\x1b[1;5B", "Down", with_ctrl, "ArrowDown", "ArrowDown"},
        {"ctrl+home", extended(119), "\x1b[1;5H", "Home", with_ctrl, "Home", "Home"},
        {"ctrl+end", extended(117), "\x1b[1;5F", "End", with_ctrl, "End", "End"},
        {"ctrl+page up", extended(132), "\x1b[5;5~", "PageUp", with_ctrl, "PageUp", "PageUp"},
        {"ctrl+page down", extended(118), "\x1b[6;5~", "PageDown", with_ctrl, "PageDown", "PageDown"},
        {"ctrl+insert", extended(146), "\x1b[2;5~", "Insert", with_ctrl, "Insert", "Insert"},
        {"ctrl+delete", extended(147), "\x1b[3;5~", "Delete", with_ctrl, "Delete", "Delete"},
        {"alt+up", extended(152), "\x1b[1;3A", "Up", with_alt, "ArrowUp", "ArrowUp"},
        // The keypad, by Num Lock.
        {"keypad 4", extended(75), "", "Keypad 4", 0, "ArrowLeft", "Numpad4"},
        {"keypad 5", extended(76), "", "Keypad 5", 0, "Clear", "Numpad5"},
        {"keypad 4 num lock", character('4'), "\x1bOt", "Keypad 4", with_num_lock, "4", "Numpad4"},
        {"keypad point num lock", character('.'), "\x1bOn", "Keypad .", with_num_lock, ".", "NumpadDecimal"},
        {"keypad 7 shift num lock", extended(71), "", "Keypad 7", with_shift | with_num_lock, "Home", "Numpad7"},
        {"ctrl+keypad 6", extended(116), "", "Keypad 6", with_ctrl, "ArrowRight", "Numpad6"},
        {"keypad +", character('+'), "\x1bOk", "Keypad +", 0, "+", "NumpadAdd"},
        {"ctrl+keypad *", extended(150), "", "Keypad *", with_ctrl, "*", "NumpadMultiply"},
    };
    return keys;
}

} // namespace pc::keyboard::testing
