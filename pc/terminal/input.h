// Keys, and the mouse where the terminal reports it, read from a terminal
// in raw mode for a program that polls them.
#pragma once

#include <memory>

#include "pc/input_device.h"
#include "pc/terminal/display.h"

namespace pc::terminal {

// with_mouse: the terminal display asks for mouse reports (xterm's SGR
// form, in cells or in pixels), which map back to screen pixels through
// where the display last drew the picture.
std::unique_ptr<InputDevice> make_terminal_input(int input_fd, bool with_mouse,
                                                 std::shared_ptr<const Placement> placement);

// Whether the terminal named by TERM is one that reports the mouse.
bool terminal_reports_mouse();

} // namespace pc::terminal
