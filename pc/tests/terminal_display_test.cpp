/*
 * Draws a screen as text, two half rows to a character cell, and checks the fit, the escape
 * sequences and the way back from a cell to a screen pixel. The fit chooses the size, the renderer
 * centres and colours that many blocks, and the mouse mapping must undo the same layout. The tests
 * search the text for whole sequences, so the exact form of the colour codes matters.
 */
#include <gtest/gtest.h>

#include <regex>

#include "pc/display.h"

namespace {

TEST(HalfBlockFit, KeepsFourToThreeAndNeverGrows)
{
    // A cell holds two half rows, so 80 x 24 offers 48, and 48 * 4 / 3 = 64 columns. At 1 x 1 the
    // height of 3 / 4 is raised to 1.
    const struct {
        int columns, rows, width, half_rows;
    } cases[] = {
        {80, 24, 64, 48},     // height bound: 48 half rows
        {80, 50, 80, 60},     // width bound
        {400, 200, 320, 240}, // no larger than one cell per pixel
        {1, 1, 1, 1},
        {200, 30, 80, 60},
    };
    for (const auto& c : cases) {
        const auto size = pc::fit_half_blocks(c.columns, c.rows);
        EXPECT_EQ(size.columns, c.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(size.half_rows, c.half_rows) << c.columns << "x" << c.rows;
        EXPECT_LE(size.columns, c.columns);
        EXPECT_LE(size.half_rows, 2 * c.rows);
    }
}

std::size_t count(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

TEST(HalfBlockRender, DrawsOneBlockPerCellCentredOnTheTerminal)
{
    pc::Screen screen;
    const std::string text = pc::render_half_blocks(screen, 100, 24, pc::ColourDepth::truecolour);
    EXPECT_EQ(count(text, "\u2580"), 64u * 24u);
    EXPECT_EQ(text.rfind("\x1b[1;19H", 0), 0u) << "(100 - 64) / 2 + 1 = 19";
    EXPECT_EQ(count(text, "\x1b[0m"), 24u);
}

TEST(HalfBlockRender, ShowsPaletteColoursInEitherDepth)
{
    pc::Screen screen;
    screen.set_palette_entry(0, {63, 0, 0});
    const std::string truecolour = pc::render_half_blocks(screen, 64, 24, pc::ColourDepth::truecolour);
    // The foreground colours the upper half of the block and the background the lower.
    EXPECT_NE(truecolour.find("\x1b[38;2;255;0;0m"), std::string::npos);
    EXPECT_NE(truecolour.find("\x1b[48;2;255;0;0m"), std::string::npos);
    const std::string colours256 = pc::render_half_blocks(screen, 64, 24, pc::ColourDepth::palette256);
    // 196 is 16 + 36 * 5, full red in the 6 x 6 x 6 colour cube.
    EXPECT_NE(colours256.find("\x1b[38;5;196m"), std::string::npos);
    EXPECT_EQ(colours256.find(";2;"), std::string::npos);
}

TEST(HalfBlockRender, AveragesThePixelsACellCovers)
{
    // Columns alternate black and white; at half size each block covers
    // one of each.
    pc::Screen screen;
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 1; x < pc::screen_width; x += 2) screen.set_pixel(x, y, 15);
    // 160 columns show 320 pixels, so each block averages (0 + 255) / 2 = 127.
    const std::string text = pc::render_half_blocks(screen, 160, 60, pc::ColourDepth::truecolour);
    EXPECT_NE(text.find("\x1b[38;2;127;127;127m"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[38;2;255;255;255m"), std::string::npos);
}

} // namespace

#include "pc/terminal_input.h"

namespace {

TEST(TerminalMouse, CellsMapBackToTheMiddleOfTheirPixels)
{
    // 100 x 50 cells: the picture is 100 columns by 75 half rows, 38 rows
    // high, starting at row 6.
    const struct {
        // For cell (20, 20), x is 20.5 * 320 / 100 = 65.6, cut to 65; row 20 is the picture's
        // 15th, its middle is 29 half rows down, and 29 * 200 / 75 gives 77. Cells outside the
        // picture are held to its edge.
        int column, row, x, y;
    } cases[] = {
        {0, 6, 1, 2}, {20, 20, 65, 77}, {99, 43, 318, 199}, {0, 0, 1, 2}, {150, 60, 318, 199},
    };
    for (const auto& c : cases) {
        const pc::MouseState at = pc::cell_to_pixel(c.column, c.row, 100, 50);
        EXPECT_EQ(at.x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(at.y, c.y) << c.column << "," << c.row;
    }
}

TEST(HalfBlockRender, InvertsTheCellUnderThePointer)
{
    pc::Screen screen;
    const std::string plain = pc::render_half_blocks(screen, 64, 24, pc::ColourDepth::truecolour);
    EXPECT_EQ(plain.find("255;255;255"), std::string::npos);
    const std::string with_pointer =
        pc::render_half_blocks(screen, 64, 24, pc::ColourDepth::truecolour, pc::MouseState{160, 100, 0});
    EXPECT_NE(with_pointer.find("\x1b[38;2;255;255;255m\x1b[48;2;255;255;255m\u2580"), std::string::npos);
}

} // namespace
