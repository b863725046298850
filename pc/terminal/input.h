// Keys, and the mouse where the terminal reports it, read from a terminal
// in raw mode for a program that polls them.
#pragma once

#include <memory>

#include "pc/input_device.h"

namespace pc {

// with_mouse: ask the terminal for mouse reports (xterm's SGR form) and map
// the cells of the half-block picture back to screen pixels.
std::unique_ptr<InputDevice> make_terminal_input(int input_fd, int output_fd, bool with_mouse);

// Whether the terminal named by TERM is one that reports the mouse.
bool terminal_reports_mouse();

// The screen pixel at the middle of a terminal cell (0-based column and
// row) of the picture drawn on a terminal of columns x rows; clamped to the
// picture's edge.
MouseState cell_to_pixel(int column, int row, int columns, int rows);

} // namespace pc
