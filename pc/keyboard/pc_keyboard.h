// The PC's keyboard as its BIOS delivers keys (the enhanced keyboard's
// codes): every door names the host's key and the modifiers held with it,
// and this one table says what a PC program reads for them.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/input_device.h"

namespace pc::keyboard {

// A key by its place on a US keyboard.  The keys that type a character are
// named by the character they type unshifted ('a', '2', '[', ' '); the
// others follow from 256.
enum class Key : std::uint16_t {
    none = 0,
    enter = 256,
    escape,
    backspace,
    tab,
    insert,
    del,
    home,
    end,
    page_up,
    page_down,
    up,
    down,
    left,
    right,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    // The keypad, whose digits and point follow Num Lock.
    kp_0,
    kp_1,
    kp_2,
    kp_3,
    kp_4,
    kp_5,
    kp_6,
    kp_7,
    kp_8,
    kp_9,
    kp_point,
    kp_enter,
    kp_plus,
    kp_minus,
    kp_times,
    kp_divide,
};

// The key that types c unshifted: 'a' to 'z', '0' to '9', the punctuation
// of a US keyboard's unshifted keys, and the space.
constexpr Key character_key(char c) { return static_cast<Key>(static_cast<unsigned char>(c)); }
constexpr Key function_key(int n) { return static_cast<Key>(static_cast<int>(Key::f1) + n - 1); }
constexpr Key keypad_digit(int n) { return static_cast<Key>(static_cast<int>(Key::kp_0) + n); }

// Modifiers, as bits.
inline constexpr unsigned shift = 1;
inline constexpr unsigned ctrl = 2;
inline constexpr unsigned alt = 4;
inline constexpr unsigned num_lock = 8;

struct HostKey {
    Key key = Key::none;
    unsigned modifiers = 0;
    friend bool operator==(const HostKey&, const HostKey&) = default;
};

// What the BIOS gives for key with modifiers held: a character and 0, or 0
// and a scan code; nothing where a PC gives nothing.  Alt goes before Ctrl
// and Ctrl before Shift, as on the PC; Ctrl with Alt gives nothing.
std::optional<KeyPress> pc_key(Key key, unsigned modifiers = 0);
inline std::optional<KeyPress> pc_key(HostKey key) { return pc_key(key.key, key.modifiers); }

// The key of a US keyboard that types the printable ASCII character c, with
// Shift where it needs it ('A' is Shift and 'a', '!' Shift and '1').
std::optional<HostKey> key_typing(char c);

// A character that a layout typed (the window's text, the page's key name):
// printable ASCII as its own code, anything else nothing.
std::optional<KeyPress> typed_character(std::uint32_t character);

} // namespace pc::keyboard
