// How the window's keys and mouse become the PC's, and where the picture
// sits in the window.  Pure functions, so that they are checked without a
// desktop.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "pc/input_device.h"
#include "pc/present/box.h"

namespace pc::window {

// The screen pixel (0..319, 0..199) shown at output pixel (x, y); points off
// the picture give the nearest pixel on its edge.  Buttons are 0.
MouseState screen_pixel_at(const present::PictureBox& box, int x, int y);

// A key pressed in the window as the PC's keyboard gives it, or nothing for
// keys that arrive as text instead (letters, digits, punctuation, and the
// keypad's digits while Num Lock is on) and for keys a PC program never sees.
std::optional<KeyPress> pc_key_for(const SDL_Keysym& key);

// Typed text as PC keys: the printable ASCII characters, others dropped.
std::vector<KeyPress> pc_keys_for_text(std::string_view utf8);

// Alt+Enter, which switches between a window and the whole desktop.
bool is_fullscreen_toggle(const SDL_Keysym& key);

} // namespace pc::window
