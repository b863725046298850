// Where the picture sits on the terminal and how big it is drawn, and the
// way back from a mouse report to a screen pixel.  Pure functions of the
// terminal's size, so that they are checked without a terminal.
#pragma once

#include "pc/input_device.h"
#include "pc/terminal/graphics.h"

namespace pc::terminal {

// The terminal's size in cells, and in pixels where it tells them (the
// pixel fields of TIOCGWINSZ, or its answer to a query); 0 when unknown.
struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int width = 0;
    int height = 0;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// A cell's size in pixels when the terminal does not say: chafa's guess.
inline constexpr int default_cell_width = 10;
inline constexpr int default_cell_height = 20;

// The picture is drawn as an image of whole cells.  With a pixel protocol
// the image's pixels are the terminal's; with symbols each cell is 8 x 8
// of chafa's work pixels, from which it picks a symbol and two colours.
struct Layout {
    Protocol protocol = Protocol::symbols;
    int columns = 0, rows = 0;            // of the terminal
    int cell_width = 0, cell_height = 0;  // pixels of the image a cell shows
    int left = 0, top = 0;                // the first cell of the image, 0-based
    int cells_across = 0, cells_down = 0; // cells the image covers
    // The 4:3 picture inside the image; the rest is black.
    int picture_x = 0, picture_y = 0, picture_width = 0, picture_height = 0;

    int image_width() const { return cells_across * cell_width; }
    int image_height() const { return cells_down * cell_height; }
    friend bool operator==(const Layout&, const Layout&) = default;
};

// Pixel protocols: the largest whole multiple of the 320 x 240 logical size
// that fits (the largest 4:3 rectangle when not even 320 x 240 does),
// centred by whole cells, at the top of its cells, leaving the last row
// free so that an image ending there never scrolls the screen.
// Symbols: the largest 4:3 rectangle of whole cells at the cells' shape
// (1 : 2 when the terminal does not say), at most 320 columns, centred.
Layout lay_out(Protocol protocol, const TerminalSize& size);

// The screen pixel an image pixel shows, nearest neighbour; clamped to
// the picture's edge for image pixels beside it.
int screen_x_at(const Layout& layout, int image_x);
int screen_y_at(const Layout& layout, int image_y);

// The screen pixel under the middle of a terminal cell (0-based), and
// under a terminal pixel as SGR-Pixels reports it; clamped to the screen.
MouseState screen_pixel_at_cell(const Layout& layout, int column, int row);
MouseState screen_pixel_at_pixel(const Layout& layout, int x, int y);

// The cell of the image (0-based within the image) that shows screen
// pixel (x, y).
struct Cell {
    int column = 0, row = 0;
};
Cell image_cell_of(const Layout& layout, int x, int y);

} // namespace pc::terminal
