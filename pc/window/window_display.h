// The screen in a window on the desktop, with the window's keys, mouse and
// sound.
//
// As a display beside a console in the terminal, the window opens hidden
// and shows only while the program is in mode 19, so that the plotter's
// dialogue stays in its terminal and the window never takes its keys.
// As the whole console, it opens at once and shows the text screen
// whenever mode 19 is off; closing it is then for good.  The picture keeps
// the shape of a 4:3 monitor at whole multiples of 320 x 240 where the
// window allows, between black bars; Alt+Enter fills the desktop.  The
// program's mouse pointer is drawn over the picture, never into the screen.
// The close button is Esc: once for a program that waits for a key, and for
// every read after it for one that polls, so that all its screens end.
#pragma once

#include <memory>
#include <string>

#include "pc/display.h"

namespace pc {

// How the window opens, besides its title.
struct WindowShape {
    // The client size in pixels; 0 by 0: the largest whole multiple of
    // the picture that fits the desktop.
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};

// Null, with the reason in why_not, when no window can be opened: no
// desktop named in the environment (DISPLAY, WAYLAND_DISPLAY or
// SDL_VIDEODRIVER), or one that cannot be reached.  Quiet either way.
std::unique_ptr<Display> open_window_display(const char* title, bool whole_console, std::string& why_not,
                                             const WindowShape& shape = {});

} // namespace pc
