#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/font/font.h"

namespace {

bool blank(const std::array<std::uint8_t, 8>& g)
{
    for (std::uint8_t row : g)
        if (row) return false;
    return true;
}

int lit_pixels(const std::array<std::uint8_t, 8>& g)
{
    int n = 0;
    for (std::uint8_t row : g)
        for (int bit = 0; bit < 8; ++bit) n += (row >> bit) & 1;
    return n;
}

// Every pixel that differs from the colour the screen was filled with.
std::vector<std::pair<int, int>> changed(const pc::Screen& screen, std::uint8_t background)
{
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            if (screen.pixel(x, y) != background) out.emplace_back(x, y);
    return out;
}

pc::Screen filled(std::uint8_t colour)
{
    pc::Screen screen;
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) screen.set_pixel(x, y, colour);
    return screen;
}

TEST(Glyphs, AreTheCodePage437Characters)
{
    EXPECT_TRUE(blank(pc::glyph(' ')));
    EXPECT_TRUE(blank(pc::glyph(0)));
    EXPECT_NE(pc::glyph('A'), pc::glyph('B'));
    EXPECT_NE(pc::glyph('l'), pc::glyph('1'));
    // The house at 127 is a glyph of its own, not a stand-in.
    EXPECT_FALSE(blank(pc::glyph(127)));
    EXPECT_NE(pc::glyph(127), pc::glyph('^'));
    // Full block, solid: every pixel of the cell.
    EXPECT_EQ(lit_pixels(pc::glyph(219)), 64);
    // Lower half block and upper half block split the cell between them.
    for (std::size_t row = 0; row < 8; ++row)
        EXPECT_EQ(pc::glyph(220)[row] ^ pc::glyph(223)[row], 0xFF) << "row " << row;
    // Light, medium and dark shade grow darker.
    EXPECT_LT(lit_pixels(pc::glyph(176)), lit_pixels(pc::glyph(177)));
    EXPECT_LT(lit_pixels(pc::glyph(177)), lit_pixels(pc::glyph(178)));
    // Box drawing: a single horizontal line is one row running edge to edge.
    int full_rows = 0;
    for (std::uint8_t row : pc::glyph(196)) full_rows += row == 0xFF;
    EXPECT_EQ(full_rows, 1);
    // Symbols below 32 and letters above 127 have pictures.
    for (int code : {1, 2, 3, 16, 24, 30, 128, 130, 154, 224, 227, 248})
        EXPECT_FALSE(blank(pc::glyph(static_cast<std::uint8_t>(code)))) << "code " << code;
}

TEST(DrawText, PutsTheGlyphsBitsAboveAndRightOfTheLowerLeftCorner)
{
    pc::Screen screen = filled(3);
    pc::draw_text(screen, 100, 50, 14, "AB");
    for (int i = 0; i < 2; ++i) {
        const auto& g = pc::glyph(static_cast<std::uint8_t>("AB"[i]));
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const bool lit = g[static_cast<std::size_t>(row)] & (0x80 >> column);
                EXPECT_EQ(screen.pixel(100 + 8 * i + column, 43 + row), lit ? 14 : 3)
                    << "char " << i << " row " << row << " column " << column;
            }
    }
    // Nothing outside the two cells.
    for (const auto& [x, y] : changed(screen, 3)) {
        EXPECT_TRUE(x >= 100 && x < 116 && y >= 43 && y <= 50) << x << "," << y;
    }
}

TEST(DrawText, LeavesTheBackgroundAlone)
{
    pc::Screen screen = filled(9);
    pc::draw_text(screen, 0, 7, 9, "\xDB\xDB");  // full blocks in the fill colour
    EXPECT_TRUE(changed(screen, 9).empty());
    pc::draw_text(screen, 0, 7, 1, "  ");
    EXPECT_TRUE(changed(screen, 9).empty());
    pc::draw_text(screen, 20, 20, 1, "\xDB");
    EXPECT_EQ(changed(screen, 9).size(), 64u);
}

TEST(DrawText, ClipsAtTheScreensEdges)
{
    struct Case {
        int x, y;
        std::size_t pixels;  // how many of the full block's 64 pixels stay on the screen
    };
    for (const Case& c : {Case{316, 100, 32}, Case{-3, 100, 40}, Case{10, 3, 32}, Case{10, 199, 64},
                          Case{10, 202, 40}, Case{316, 3, 16}, Case{320, 100, 0}, Case{10, -1, 0}}) {
        pc::Screen screen = filled(0);
        pc::draw_text(screen, c.x, c.y, 5, "\xDB");
        const auto pixels = changed(screen, 0);
        EXPECT_EQ(pixels.size(), c.pixels) << "at " << c.x << "," << c.y;
        for (const auto& [x, y] : pixels) {
            EXPECT_TRUE(x >= c.x && x < c.x + 8 && y > c.y - 8 && y <= c.y) << x << "," << y;
        }
    }
    // Text running off the right edge loses only what lies beyond it.
    pc::Screen screen = filled(0);
    pc::draw_text(screen, 304, 20, 5, "\xDB\xDB\xDB");
    EXPECT_EQ(changed(screen, 0).size(), 128u);
}

TEST(TextWidth, IsEightPixelsACharacter)
{
    EXPECT_EQ(pc::text_width(""), 0);
    EXPECT_EQ(pc::text_width("Quit"), 32);
}

} // namespace
