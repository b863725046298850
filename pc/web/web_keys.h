// How the page's keyboard and mouse buttons become the PC's: pure functions
// over what a browser's events carry, so that they are checked without one.
#pragma once

#include <optional>
#include <string_view>

#include "pc/input_device.h"

namespace pc::web {

// A key pressed in the page, by the DOM's KeyboardEvent.key ("a", "Enter",
// "ArrowLeft", "F3"), as the PC's keyboard gives it: printable ASCII as its
// code, Enter, Esc, Backspace (127 with Ctrl) and Tab as theirs, the cursor
// block and F1 to F10 as extended keys by scan code.  Nothing for keys a PC
// program never sees and for combinations with Ctrl, Alt or Meta, which
// belong to the browser.
std::optional<KeyPress> pc_key_for(std::string_view key, bool ctrl, bool alt, bool meta);

// A DOM MouseEvent.button (0 left, 1 middle, 2 right) as the PC mouse
// driver's button bit; 0 for the others.
int pc_button_for(int dom_button);

} // namespace pc::web
