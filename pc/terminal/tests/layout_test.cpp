#include <gtest/gtest.h>

#include "pc/present/box.h"
#include "pc/screen.h"
#include "pc/terminal/layout.h"

namespace {

using pc::terminal::Layout;
using pc::terminal::Protocol;
using pc::terminal::TerminalSize;

TEST(PixelLayout, WholeMultiplesOfTheLogicalSizeWhereTheyFit)
{
    const struct {
        TerminalSize size;
        int cell_width, cell_height, picture_width, picture_height, cells_across, cells_down, left, top;
    } cases[] = {
        // 1000 x 780 pixels above the last row: three times 320 x 240.
        {{100, 40, 1000, 800}, 10, 20, 960, 720, 96, 36, 2, 1},
        // Unknown pixels: chafa's 10 x 20 cells.
        {{100, 40, 0, 0}, 10, 20, 960, 720, 96, 36, 2, 1},
        // 160 x 50 cells of 8 x 16: 1280 x 784, three times.
        {{160, 50, 1280, 800}, 8, 16, 960, 720, 120, 45, 20, 2},
        // Too small for 320 x 240: the largest 4:3 rectangle, whole sixel bands.
        {{30, 10, 300, 200}, 10, 20, 240, 180, 24, 9, 3, 0},
    };
    for (const auto& c : cases) {
        const Layout layout = pc::terminal::lay_out(Protocol::sixel, c.size);
        EXPECT_EQ(layout.cell_width, c.cell_width) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.cell_height, c.cell_height) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.picture_width, c.picture_width) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.picture_height, c.picture_height) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.cells_across, c.cells_across) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.cells_down, c.cells_down) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.left, c.left) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.top, c.top) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.picture_height % 6, 0);
        EXPECT_LT(layout.top + layout.cells_down, c.size.rows) << "the last row stays free";
        EXPECT_LE(layout.picture_x + layout.picture_width, layout.image_width());
    }
}

TEST(SymbolLayout, FourToThreeAtTheCellsShape)
{
    const struct {
        TerminalSize size;
        int across, down, left, top;
    } cases[] = {
        {{80, 24, 0, 0}, 64, 24, 8, 0},          // height bound, cells 1:2
        {{80, 50, 0, 0}, 80, 30, 0, 10},         // width bound
        {{400, 200, 0, 0}, 320, 120, 40, 40},    // never beyond 320 columns
        {{80, 40, 640, 480}, 80, 40, 0, 0},      // cells of 8 x 12
        {{1, 1, 0, 0}, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const Layout layout = pc::terminal::lay_out(Protocol::symbols, c.size);
        EXPECT_EQ(layout.cells_across, c.across) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.cells_down, c.down) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.left, c.left) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.top, c.top) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(layout.image_width(), 8 * c.across);
        EXPECT_EQ(layout.picture_width, layout.image_width());
    }
}

TEST(MouseMapping, EveryProtocolGivesScreenPixels)
{
    // 100 x 40 cells of 10 x 20, three times: a cell is 10/3 x 20/3.6
    // screen pixels.  Symbols on 100 x 50 cells: 100 x 38 cells from row 6.
    const struct {
        Protocol protocol;
        TerminalSize size;
        int column, row, x, y;
    } cases[] = {
        {Protocol::sixel, {100, 40, 1000, 800}, 2, 1, 1, 2},      // first cell of the picture
        {Protocol::kitty, {100, 40, 1000, 800}, 97, 36, 318, 197}, // last cell
        {Protocol::iterm, {100, 40, 1000, 800}, 50, 19, 161, 102},
        {Protocol::sixel, {100, 40, 1000, 800}, 0, 39, 0, 199},   // beside the picture: its edge
        {Protocol::symbols, {100, 50, 0, 0}, 0, 6, 1, 2},
        {Protocol::symbols, {100, 50, 0, 0}, 20, 20, 65, 76},
        {Protocol::symbols, {100, 50, 0, 0}, 99, 43, 318, 197},
        {Protocol::symbols, {100, 50, 0, 0}, 150, 60, 319, 199},
    };
    for (const auto& c : cases) {
        const Layout layout = pc::terminal::lay_out(c.protocol, c.size);
        const pc::MouseState at = pc::terminal::screen_pixel_at_cell(layout, c.column, c.row);
        EXPECT_EQ(at.x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(at.y, c.y) << c.column << "," << c.row;
    }
}

TEST(MouseMapping, PixelReportsAndPointerCellsAgreeWithTheScaling)
{
    const Layout layout = pc::terminal::lay_out(Protocol::kitty, {100, 40, 1000, 800});
    const int origin_x = layout.left * layout.cell_width + layout.picture_x;
    const int origin_y = layout.top * layout.cell_height + layout.picture_y;
    for (int x = 0; x < pc::screen_width; x += 7)
        for (int y = 0; y < pc::screen_height; y += 5) {
            // Each screen pixel is 3 x 3.6 terminal pixels: its columns and
            // its middle row map back to it.
            const int py = (2 * y + 1) * 720 / 400;
            for (int px : {3 * x, 3 * x + 1, 3 * x + 2}) {
                const pc::MouseState at = pc::terminal::screen_pixel_at_pixel(layout, origin_x + px, origin_y + py);
                ASSERT_EQ(at.x, x) << px << "," << py;
                ASSERT_EQ(at.y, y) << px << "," << py;
            }
            // The pointer's cell is the one that shows its pixel.
            const auto cell = pc::terminal::image_cell_of(layout, x, y);
            const int cx = cell.column * layout.cell_width - layout.picture_x, cy = cell.row * layout.cell_height;
            EXPECT_LE(cx, 3 * x + 1);
            EXPECT_GT(cx + layout.cell_width, 3 * x + 1);
            EXPECT_LE(cy, py);
            EXPECT_GT(cy + layout.cell_height, py);
        }
}

// A terminal pixel to a screen pixel and back, as the window's and the
// page's boxes are checked: at each whole scale the terminal pixel at the
// centre of every screen pixel reports that pixel; on an axis where the
// picture has fewer pixels than the screen, each terminal pixel of the
// picture shows the screen pixel reported there.
TEST(MouseMapping, PixelReportsRoundTripAtEveryScale)
{
    const TerminalSize sizes[] = {
        {80, 25, 800, 500},   {100, 40, 1000, 800}, {120, 50, 1320, 1000}, {160, 60, 1600, 1200},
        {80, 24, 640, 480},   {40, 12, 300, 240},   {30, 10, 240, 200},    {64, 20, 320, 300},
    };
    for (const TerminalSize& size : sizes)
        for (const Protocol protocol : {Protocol::kitty, Protocol::sixel}) {
            const Layout layout = pc::terminal::lay_out(protocol, size);
            const pc::present::PictureBox box{layout.left * layout.cell_width + layout.picture_x,
                                              layout.top * layout.cell_height + layout.picture_y,
                                              layout.picture_width, layout.picture_height};
            auto reported = [&](pc::present::OutputPoint p) {
                return pc::terminal::screen_pixel_at_pixel(layout, p.x, p.y);
            };
            int wrong = 0;
            if (box.width >= pc::screen_width) {
                for (int x = 0; x < pc::screen_width; ++x)
                    if (reported(pc::present::output_pixel_of(box, x, 100)).x != x) ++wrong;
            } else {
                for (int x = box.x; x < box.x + box.width; ++x)
                    if (pc::present::output_pixel_of(box, reported({x, box.y}).x, 0).x != x) ++wrong;
            }
            if (box.height >= pc::screen_height) {
                for (int y = 0; y < pc::screen_height; ++y)
                    if (reported(pc::present::output_pixel_of(box, 160, y)).y != y) ++wrong;
            } else {
                for (int y = box.y; y < box.y + box.height; ++y)
                    if (pc::present::output_pixel_of(box, 0, reported({box.x, y}).y).y != y) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << size.width << " x " << size.height << " as " << box.width << " x " << box.height;
        }
}

} // namespace
