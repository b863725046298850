#include "pc/terminal/layout.h"

#include <algorithm>

#include "pc/present/box.h"
#include "pc/screen.h"

namespace pc::terminal {
namespace {

constexpr int work_pixels = 8; // chafa's cell, in its work pixels

int divide_up(int value, int divisor) { return (value + divisor - 1) / divisor; }

Layout pixel_layout(Protocol protocol, const TerminalSize& size)
{
    Layout layout;
    layout.protocol = protocol;
    layout.columns = std::max(size.columns, 1);
    layout.rows = std::max(size.rows, 1);
    const bool told = size.width > 0 && size.height > 0;
    layout.cell_width = told ? std::max(size.width / layout.columns, 1) : default_cell_width;
    layout.cell_height = told ? std::max(size.height / layout.rows, 1) : default_cell_height;
    const int usable_rows = std::max(layout.rows - 1, 1);
    const int room_x = layout.columns * layout.cell_width;
    const int room_y = usable_rows * layout.cell_height;
    // The window's box, but for its placement, which goes by whole cells.
    const present::PictureBox fit = present::fit_picture(room_x, room_y);
    int width = fit.width, height = fit.height;
    if (width < present::logical_width) {
        // A whole number of sixel bands, so that the picture's last row is
        // never cut off with a band.
        height = std::max(width * 3 / 4 / 6 * 6, 1);
        width = std::max(width, 1);
    }
    layout.cells_across = divide_up(width, layout.cell_width);
    layout.cells_down = divide_up(height, layout.cell_height);
    layout.left = std::max((layout.columns - layout.cells_across) / 2, 0);
    layout.top = std::max((usable_rows - layout.cells_down) / 2, 0);
    layout.picture_x = (layout.image_width() - width) / 2;
    layout.picture_y = 0;
    layout.picture_width = width;
    layout.picture_height = height;
    return layout;
}

Layout symbol_layout(const TerminalSize& size)
{
    Layout layout;
    layout.protocol = Protocol::symbols;
    layout.columns = std::max(size.columns, 1);
    layout.rows = std::max(size.rows, 1);
    // The cell's shape: from the terminal's pixels, else twice as tall as wide.
    const bool told = size.width > 0 && size.height > 0;
    const int shape_x = told ? std::max(size.width / layout.columns, 1) : 1;
    const int shape_y = told ? std::max(size.height / layout.rows, 1) : 2;
    // across * shape_x : down * shape_y = 4 : 3
    int across = std::min({layout.columns, screen_width, layout.rows * shape_y * 4 / (3 * shape_x)});
    across = std::max(across, 1);
    int down = (across * shape_x * 3 + 2 * shape_y) / (4 * shape_y);
    down = std::clamp(down, 1, layout.rows);
    layout.cells_across = across;
    layout.cells_down = down;
    layout.cell_width = work_pixels;
    layout.cell_height = work_pixels;
    layout.left = (layout.columns - across) / 2;
    layout.top = (layout.rows - down) / 2;
    layout.picture_width = layout.image_width();
    layout.picture_height = layout.image_height();
    return layout;
}

} // namespace

Layout lay_out(Protocol protocol, const TerminalSize& size)
{
    return draws_pixels(protocol) ? pixel_layout(protocol, size) : symbol_layout(size);
}

// The screen pixel whose area holds the middle of the image pixel.
int screen_x_at(const Layout& layout, int image_x)
{
    if (layout.picture_width <= 0) return 0;
    const int x = (2 * (image_x - layout.picture_x) + 1) * screen_width / (2 * layout.picture_width);
    return std::clamp(x, 0, screen_width - 1);
}

int screen_y_at(const Layout& layout, int image_y)
{
    if (layout.picture_height <= 0) return 0;
    const int y = (2 * (image_y - layout.picture_y) + 1) * screen_height / (2 * layout.picture_height);
    return std::clamp(y, 0, screen_height - 1);
}

namespace {

// The picture's box in the terminal's pixels (in chafa's work pixels for
// symbols), for the way back that the window and the page take.
present::PictureBox terminal_box(const Layout& layout)
{
    return {layout.left * layout.cell_width + layout.picture_x, layout.top * layout.cell_height + layout.picture_y,
            layout.picture_width, layout.picture_height};
}

} // namespace

MouseState screen_pixel_at_cell(const Layout& layout, int column, int row)
{
    return screen_pixel_at_pixel(layout, column * layout.cell_width + layout.cell_width / 2,
                                 row * layout.cell_height + layout.cell_height / 2);
}

MouseState screen_pixel_at_pixel(const Layout& layout, int x, int y)
{
    if (layout.picture_width <= 0 || layout.picture_height <= 0) return {};
    return present::screen_pixel_at(terminal_box(layout), x, y);
}

Cell image_cell_of(const Layout& layout, int x, int y)
{
    const int image_x = layout.picture_x + (2 * x + 1) * layout.picture_width / (2 * screen_width);
    const int image_y = layout.picture_y + (2 * y + 1) * layout.picture_height / (2 * screen_height);
    return {std::clamp(image_x / layout.cell_width, 0, layout.cells_across - 1),
            std::clamp(image_y / layout.cell_height, 0, layout.cells_down - 1)};
}

} // namespace pc::terminal
