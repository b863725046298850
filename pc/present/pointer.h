// The mouse driver's arrow, which the displays draw over the picture
// where the program's pointer is, never into the screen's memory.
#pragma once

#include <array>
#include <cstdint>

#include "pc/input_device.h"

namespace pc::present {

// Tip at the pointer's pixel: X outline, o fill, blank clear.
inline constexpr std::array<const char*, 16> arrow_rows = {
    "X         ", "XX        ", "XoX       ", "XooX      ", "XoooX     ", "XooooX    ",
    "XoooooX   ", "XooooooX  ", "XoooooooX ", "XooooXXXXX", "XooXooX   ", "XoX XooX  ",
    "XX  XooX  ", "X    XooX ", "     XooX ", "      XX  ",
};
inline constexpr int arrow_width = 10;
inline constexpr int arrow_height = static_cast<int>(arrow_rows.size());

// The arrow drawn into a picture of width x height words with its tip at
// (at.x, at.y), outline and fill in the picture's own packing, cut off at
// the picture's edges.
void draw_arrow(std::uint32_t* picture, int width, int height, MouseState at, std::uint32_t outline,
                std::uint32_t fill);

} // namespace pc::present
