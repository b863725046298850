// Drawing on the screen with a current colour and a current position, as a
// PC graphics library does: pixels, and one-pixel Bresenham lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/screen.h"

namespace pc {

class Canvas {
public:
    explicit Canvas(Screen& screen) : screen_(screen) {}

    void set_color(std::uint8_t colour) { colour_ = colour; }
    std::uint8_t color() const { return colour_; }

    // A point off the screen is ignored.
    void set_pixel(int x, int y) { screen_.set_pixel(x, y, colour_); }

    void move_to(int x, int y)
    {
        x_ = x;
        y_ = y;
    }
    int x() const { return x_; }
    int y() const { return y_; }

    // Both end pixels are drawn; pixels off the screen are skipped without
    // changing the line's course.  The end becomes the current position.
    void line_to(int x, int y);

    // Row y from from_x to to_x, both included, in the current colour,
    // clipped to the screen; nothing when from_x > to_x.  The same pixels
    // as a set_pixel for each, written at once.
    void fill_span(int from_x, int to_x, int y)
    {
        if (static_cast<unsigned>(y) >= static_cast<unsigned>(screen_height)) return;
        if (from_x < 0) from_x = 0;
        if (to_x >= screen_width) to_x = screen_width - 1;
        if (from_x > to_x) return;
        std::memset(screen_.memory() + y * screen_width + from_x, colour_, static_cast<std::size_t>(to_x - from_x + 1));
        screen_.mark_changed();
    }

    // A filled rectangle in the current colour, bounds included, clipped
    // to the screen.
    void fill_rect(int min_x, int max_x, int min_y, int max_y);

    // Fills the 4-connected region of the seed pixel's colour with the
    // current colour; nothing when the seed already has it or lies off the
    // screen.  Iterative, so no region is too large.
    void flood_fill(int x, int y);

    // Back to the state after a mode switch: colour 0 at (0, 0).
    void reset()
    {
        colour_ = 0;
        x_ = 0;
        y_ = 0;
    }

private:
    template <typename Plot>
    void walk_line(int x_end, int y_end, Plot plot) const;
    void draw_line_on_screen(int x_end, int y_end);

    Screen& screen_;
    std::uint8_t colour_ = 0;
    int x_ = 0;
    int y_ = 0;
};

} // namespace pc
