// Where a picture sits in an output of some size, and the way back from a
// point of the output to the screen pixel shown there.  Every display
// (the window, the browser's page, the terminal's pixel protocols) lays
// its picture out by these, so that a click lands on the same pixel
// whichever shows it.  Pure functions, checked without a desktop.
#pragma once

#include "pc/input_device.h"

namespace pc::present {

// The picture is shown at the shape of a 4:3 monitor: 320 x 240 logical
// pixels, which the 320 x 200 screen fills.
inline constexpr int logical_width = 320;
inline constexpr int logical_height = 240;

// The text screen's 720 x 400 pixels are shown at 4:3 as well; a window
// for it opens at a whole multiple of this.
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

// The largest whole multiple of unit_width x unit_height that fits an
// output of width x height pixels, centred between black bars; in an
// output smaller than one unit, the largest 4:3 rectangle that fits.
PictureBox fit_box(int width, int height, int unit_width, int unit_height);

// Where mode 19 goes: whole multiples of 320 x 240.
PictureBox fit_picture(int width, int height);
// The text screen's box: the largest 4:3 rectangle that fits, centred.
// Its 400 rows are never a whole multiple at 4:3, so it is always scaled
// sharply, and whole multiples of 720 x 540 would only leave it smaller
// (a quarter of a phone's width) for nothing.
PictureBox fit_text_screen(int width, int height);
// As much of 4:3 as fits, centred.
PictureBox fit_four_by_three(int width, int height);

// The screen pixel (0..319, 0..199) shown at output pixel (x, y); points off
// the picture give the nearest pixel on its edge.  Buttons are 0.
MouseState screen_pixel_at(const PictureBox& box, int x, int y);

// The output pixel at the centre of screen pixel (x, y) as the box shows
// it: where a pointer is put to point at that pixel.
struct OutputPoint {
    int x = 0, y = 0;
    friend bool operator==(const OutputPoint&, const OutputPoint&) = default;
};
OutputPoint output_pixel_of(const PictureBox& box, int x, int y);

// A point given in units of which the output is width x height (a
// window's coordinates, a canvas's CSS pixels) as the output pixel under
// it, the output being pixels_across x pixels_down; they differ on a
// high-density screen.
OutputPoint output_pixel_at(double x, double y, double width, double height, int pixels_across, int pixels_down);

// The first window is this many times 320 x 240 (or the logical size
// given): the largest multiple that fits two thirds of the desktop, at
// least 1.
int first_window_scale(int desktop_width, int desktop_height, int width = logical_width,
                       int height = logical_height);

} // namespace pc::present
