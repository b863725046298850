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
    // Here, since pictures of many small cells draw many short lines, most
    // of them wholly on the screen.
    void line_to(int x_end, int y_end)
    {
        if (on_screen(x_, y_) && on_screen(x_end, y_end))
            line_on_screen(x_end, y_end);
        else
            line_clipped(x_end, y_end);
        move_to(x_end, y_end);
    }

    // Row y from from_x to to_x, both included, in the current colour,
    // clipped to the screen; nothing when from_x > to_x.  The same pixels
    // as a set_pixel for each, written at once.
    void fill_span(int from_x, int to_x, int y)
    {
        if (static_cast<unsigned>(y) >= static_cast<unsigned>(screen_height)) return;
        if (from_x < 0) from_x = 0;
        if (to_x >= screen_width) to_x = screen_width - 1;
        if (from_x > to_x) return;
        std::uint8_t* const row = screen_.memory() + y * screen_width;
        if (to_x - from_x < short_span) {
            // Small cells give runs of one to a few pixels, of lengths that
            // change from run to run: a fixed number of writes, the last
            // ones repeating the run's end, costs no guess at the length.
            const std::uint8_t colour = colour_;
            for (int k = 0; k < short_span; ++k) row[from_x + k < to_x ? from_x + k : to_x] = colour;
        } else {
            std::memset(row + from_x, colour_, static_cast<std::size_t>(to_x - from_x + 1));
        }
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
    static constexpr int short_span = 4;

    static bool on_screen(int x, int y)
    {
        return static_cast<unsigned>(x) < static_cast<unsigned>(screen_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(screen_height);
    }

    // walk_line's pixels (pc/line_walk.h), those on the screen.
    void line_clipped(int x_end, int y_end);

    // The course of walk_line when both ends are on the screen, and so every
    // pixel between them: the pixel moves as an offset into the screen's
    // memory, one step along the major axis each time and one along the
    // minor axis when the error term goes below 0.  Which axis is major,
    // and whether the minor one moves, change from line to line and from
    // pixel to pixel, so both are worked as masks rather than branches.
    void line_on_screen(int x_end, int y_end)
    {
        const int x_run = x_end - x_;
        const int y_run = y_end - y_;
        // Held here, since a byte written through the screen's memory could
        // otherwise be any of them.
        std::uint8_t* const memory = screen_.memory();
        const std::uint8_t colour = colour_;
        if ((static_cast<unsigned>(x_run + 2) <= 4u) & (static_cast<unsigned>(y_run + 2) <= 4u)) {
            // At most two steps each way, as most lines of small cells are:
            // the pixels are the ends and the one after the first step,
            // which moves the minor axis only when it runs two as well, so
            // it is halfway along both axes (rounded towards the start);
            // with one step or none it is the start again.
            memory[y_ * screen_width + x_] = colour;
            memory[(y_ + y_run / 2) * screen_width + x_ + x_run / 2] = colour;
            memory[y_end * screen_width + x_end] = colour;
            screen_.mark_changed();
            return;
        }
        const int dx = x_run < 0 ? -x_run : x_run;
        const int dy = y_run < 0 ? -y_run : y_run;
        const int step_x = x_run < 0 ? -1 : 1;
        const int step_y = y_run < 0 ? -screen_width : screen_width;
        const int x_major = -static_cast<int>(dx >= dy);
        const int major = (dx & x_major) | (dy & ~x_major);
        const int minor = dx ^ dy ^ major;
        const int major_step = (step_x & x_major) | (step_y & ~x_major);
        const int minor_step = step_x ^ step_y ^ major_step;

        int offset = y_ * screen_width + x_;
        int error = major / 2;
        memory[offset] = colour;
        for (int steps = major; steps > 0; --steps) {
            error -= minor;
            const int moves = -static_cast<int>(error < 0);
            error += major & moves;
            offset += major_step + (minor_step & moves);
            memory[offset] = colour;
        }
        screen_.mark_changed();
    }

    Screen& screen_;
    std::uint8_t colour_ = 0;
    int x_ = 0;
    int y_ = 0;
};

} // namespace pc
