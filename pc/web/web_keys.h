// How the page's keyboard and mouse buttons become the PC's: pure functions
// over what a browser's events carry, so that they are checked without one.
#pragma once

#include <optional>
#include <string_view>

#include "pc/input_device.h"

namespace pc::web {

// A key pressed in the page as the DOM's KeyboardEvent gives it: key is
// what it types or its name ("a", "@", "Enter", "ArrowLeft", "F3", "Home"
// for the keypad's 7 without Num Lock), code its place ("KeyA", "Digit2",
// "Numpad7").
struct PageKey {
    std::string_view key;
    std::string_view code;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The key as the PC's keyboard gives it: a character typed plain, with
// Shift or with AltGr (Ctrl with Alt) as the layout typed it; Ctrl and Alt
// with a key, and the keys that type nothing, through the PC's table by
// the key's place.  Nothing for keys a PC does not have and for the
// system's Meta combinations.
std::optional<KeyPress> pc_key_for(const PageKey& key);

// A DOM MouseEvent.button (0 left, 1 middle, 2 right) as the PC mouse
// driver's button bit; 0 for the others.
int pc_button_for(int dom_button);

} // namespace pc::web
