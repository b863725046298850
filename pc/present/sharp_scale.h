// Scaling a picture to its box without losing any of it: a whole-number
// nearest upscale first, then linear to the box.  Where the box is a whole
// multiple of the picture the second step changes nothing and it is plain
// nearest; elsewhere, in any box at least half the picture's size, every
// source row and column weighs in some output pixel, so no line of text or
// of the plot vanishes, as it does when a fraction is taken by nearest
// alone, and edges stay as sharp as a pixel of the box allows.  The window and
// the browser do the two steps on the GPU and the canvas; the plain
// version here says what they compute.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/present/box.h"

namespace pc::present {

// The upscale for a source of source_width x source_height shown in a box
// of box_width x box_height: on each axis the smallest whole factor whose
// upscale is at least the box (1 for a box smaller than the source).
struct SharpScale {
    int factor_x = 1, factor_y = 1;
    int width = 0, height = 0; // of the upscale
    // The box is the upscale itself: nearest alone draws it.
    bool nearest_only = true;
    friend bool operator==(const SharpScale&, const SharpScale&) = default;
};
SharpScale plan_sharp_scale(int source_width, int source_height, int box_width, int box_height);

// How a display draws the screen in an output of width x height pixels:
// mode 19 (320 x 200) or the text screen (720 x 400), into its box, by
// nearest alone or from the upscale.  Mode 19 keeps plain nearest in whole
// multiples of 320 x 240, as it always was, and is scaled sharply in a box
// smaller than that.
struct Placement {
    PictureBox box;
    SharpScale scale;
    bool nearest = true;
};
Placement place_screen(int width, int height, bool text);

// The plain version: source pixels 0xAARRGGBB (or any four 8-bit lanes)
// scaled to box_width x box_height, each lane linear between the two
// nearest pixels of the upscale, centres aligned.
std::vector<std::uint32_t> sharp_scale(const std::uint32_t* source, int source_width, int source_height,
                                       int box_width, int box_height);

} // namespace pc::present
