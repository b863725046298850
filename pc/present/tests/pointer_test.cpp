// The arrow over a picture: where its outline and fill go, and cut off at
// the picture's edges rather than wrapping or writing past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/present/pointer.h"

namespace {

using namespace pc::present;

constexpr std::uint32_t background = 7, outline = 1, fill = 2;

TEST(DrawArrow, TipAtThePointerOutlineAndFill)
{
    std::vector<std::uint32_t> picture(40 * 30, background);
    draw_arrow(picture.data(), 40, 30, {5, 4, 0}, outline, fill);
    auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y * 40 + x)]; };
    EXPECT_EQ(at(5, 4), outline);      // the tip
    EXPECT_EQ(at(6, 6), fill);         // inside, two rows down
    EXPECT_EQ(at(6, 4), background);   // beside the tip
    EXPECT_EQ(at(4, 4), background);   // left of it
    EXPECT_EQ(at(11, 19), outline);    // the tail's last row
    EXPECT_EQ(at(5, 20), background);  // under the arrow
}

TEST(DrawArrow, CutOffAtTheEdges)
{
    struct Case {
        int x, y;
    };
    // Near each corner; a guard row after the picture must stay untouched.
    for (const Case c : {Case{35, 25}, Case{39, 29}, Case{-3, -5}, Case{38, 0}}) {
        std::vector<std::uint32_t> memory(40 * 31, background);
        draw_arrow(memory.data(), 40, 30, {c.x, c.y, 0}, outline, fill);
        for (int x = 0; x < 40; ++x) EXPECT_EQ(memory[static_cast<std::size_t>(30 * 40 + x)], background);
        // Nothing wraps to the start of the next row: the column left of the
        // tip stays clear on every row the arrow covers.
        if (c.x > 0) {
            for (int y = std::max(c.y, 0); y < std::min(c.y + arrow_height, 30); ++y)
                EXPECT_EQ(memory[static_cast<std::size_t>(y * 40 + c.x - 1)], background) << c.x << "," << y;
        }
    }
}

} // namespace
