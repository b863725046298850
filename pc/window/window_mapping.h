// How the window's keys become the PC's.  Pure functions, so that they are
// checked without a desktop.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include "pc/input_device.h"
#include "pc/keyboard/pc_keyboard.h"

namespace pc::window {

// A key pressed in the window as a key of the PC's keyboard table, with
// the modifiers held; nothing for a key whose character comes as text in
// the layout's own (a character key plain, with Shift or with AltGr) and
// for keys a PC does not have.  Character keys go by their key code where
// it is one of a US keyboard's, else by their place.
std::optional<keyboard::HostKey> host_key_for(const SDL_Keysym& key);

// Alt+Enter, which switches between a window and the whole desktop.
bool is_fullscreen_toggle(const SDL_Keysym& key);

} // namespace pc::window
