/*
 * Stamps the arrow's character rows onto a row-major picture, one word per cell.
 */
#include "pc/present/pointer.h"

namespace pc::present {

void draw_arrow(std::uint32_t* picture, int width, int height, MouseState at, std::uint32_t outline,
                std::uint32_t fill)
{
    for (int row = 0; row < arrow_height; ++row)
        for (int column = 0; column < arrow_width; ++column) {
            const char c = arrow_rows[static_cast<std::size_t>(row)][column];
            const int x = at.x + column, y = at.y + row;
            // Tested per cell before the write, so a tip at x = -3 still draws columns 3 to 9.
            if (c == ' ' || x < 0 || y < 0 || x >= width || y >= height) continue;
            picture[y * width + x] = c == 'X' ? outline : fill;
        }
}

} // namespace pc::present
