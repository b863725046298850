// How the window's keys and mouse become the PC's, and where the picture
// sits in the window.  Pure functions, so that they are checked without a
// desktop.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include "pc/input_device.h"
#include "pc/keyboard/pc_keyboard.h"

namespace pc::window {

// The picture is shown at the shape of a 4:3 monitor: 320 x 240 logical
// pixels, which the 320 x 200 screen fills.
inline constexpr int logical_width = 320;
inline constexpr int logical_height = 240;

// The text screen's 720 x 400 pixels are shown at 4:3 as well.
inline constexpr int text_logical_width = 720;
inline constexpr int text_logical_height = 540;

// A rectangle of output pixels.
struct PictureBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureBox&, const PictureBox&) = default;
};

// Where the picture goes in an output of width x height pixels: the largest
// whole multiple of 320 x 240 that fits, centred between black bars; in an
// output smaller than 320 x 240, the largest 4:3 rectangle that fits.
PictureBox fit_picture(int width, int height);
// The same for the text screen, in whole multiples of 720 x 540.
PictureBox fit_text_screen(int width, int height);

// The screen pixel (0..319, 0..199) shown at output pixel (x, y); points off
// the picture give the nearest pixel on its edge.  Buttons are 0.
MouseState screen_pixel_at(const PictureBox& box, int x, int y);

// The first window is this many times 320 x 240 (or the logical size
// given): the largest multiple that fits two thirds of the desktop, at
// least 1.
int first_window_scale(int desktop_width, int desktop_height, int width = logical_width,
                       int height = logical_height);

// A key pressed in the window as a key of the PC's keyboard table, with
// the modifiers held; nothing for a key whose character comes as text in
// the layout's own (a character key plain, with Shift or with AltGr) and
// for keys a PC does not have.  Character keys go by their key code where
// it is one of a US keyboard's, else by their place.
std::optional<keyboard::HostKey> host_key_for(const SDL_Keysym& key);

// Alt+Enter, which switches between a window and the whole desktop.
bool is_fullscreen_toggle(const SDL_Keysym& key);

} // namespace pc::window
