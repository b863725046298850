// How the window's keys become the PC's.  Pure functions, so that they are
// checked without a desktop.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "pc/input_device.h"

namespace pc::window {

// A key pressed in the window as the PC's keyboard gives it, or nothing for
// keys that arrive as text instead (letters, digits, punctuation, and the
// keypad's digits while Num Lock is on) and for keys a PC program never sees.
std::optional<KeyPress> pc_key_for(const SDL_Keysym& key);

// Typed text as PC keys: the printable ASCII characters, others dropped.
std::vector<KeyPress> pc_keys_for_text(std::string_view utf8);

// Alt+Enter, which switches between a window and the whole desktop.
bool is_fullscreen_toggle(const SDL_Keysym& key);

} // namespace pc::window
