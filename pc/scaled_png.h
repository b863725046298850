// A screen scaled to any size as a true-colour PNG: for pictures shown at
// the shape the monitor gave them (320 x 200 pixels on a 4:3 screen) and for
// icons cut out of a frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/screen.h"

namespace pc {

// Corners and size in screen pixels.
struct Crop {
    int x = 0, y = 0, width = screen_width, height = screen_height;
};

// Crop of screen, in its palette's colours, scaled to width x height as
// 8-bit RGB triples, row after row: the scaler that write_scaled_png and
// frames written at a size share.
std::vector<std::uint8_t> scaled_rgb(const Screen& screen, Crop crop, int width, int height);

// Writes crop of screen, in its palette's colours, as a width x height
// 8-bit RGB PNG.  Each output pixel is the mean of a grid of samples over
// the area it covers, at least 4 x 4 and at least one for each screen
// pixel, so that a picture scaled down keeps its thin lines as shades
// rather than losing them; scaled up, only the edges between two pixels
// blend.
bool write_scaled_png(const std::filesystem::path& file, const Screen& screen, Crop crop, int width, int height,
                      std::string& error);

} // namespace pc
