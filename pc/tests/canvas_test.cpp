#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "pc/canvas.h"
#include "pc/line_walk.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels lit(const pc::Screen& screen)
{
    Pixels pixels;
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            if (screen.pixel(x, y) != 0) pixels.insert({x, y});
    return pixels;
}

Pixels line(int x0, int y0, int x1, int y1)
{
    pc::Screen screen;
    pc::Canvas canvas(screen);
    canvas.set_color(5);
    canvas.move_to(x0, y0);
    canvas.line_to(x1, y1);
    // The current point must end where the caller asked even if that end was clipped away, or the
    // next line_to would start from the wrong place.
    EXPECT_EQ(canvas.x(), x1);
    EXPECT_EQ(canvas.y(), y1);
    return lit(screen);
}

TEST(CanvasLine, DrawsBothEndsAndOnePixelPerMajorStep)
{
    struct Case {
        int x0, y0, x1, y1;
        Pixels expected;
    };
    // The last two cases are one line drawn both ways. Ties go towards the start: at x = 1 the
    // true y is 0.5, which gives 0 from (0, 0) but 1 from (4, 2).
    const Case cases[] = {
        {3, 3, 3, 3, {{3, 3}}},
        {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {4, 1, 4, 3, {{4, 1}, {4, 2}, {4, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(line(c.x0, c.y0, c.x1, c.y1), c.expected) << c.x0 << "," << c.y0;
}

TEST(CanvasLine, ClippingKeepsTheSlope)
{
    // Lines that start far off the screen: every pixel on the screen stays
    // within half a pixel of the true line, one pixel per column.
    struct Case {
        int x0, y0, x1, y1;
        int first_x, last_x;
    };
    // The first line has slope 1/3 and enters the screen at (0, 0), so columns 0 to 300 must give
    // 301 pixels.
    const Case cases[] = {
        {-300, -100, 300, 100, 0, 300},
        {-100, 0, 100, 100, 0, 100},
        {400, 50, -200, 150, 0, 319},
    };
    for (const auto& c : cases) {
        const Pixels pixels = line(c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(static_cast<int>(pixels.size()), c.last_x - c.first_x + 1) << c.x0;
        int expected_x = c.first_x;
        for (const auto& [x, y] : pixels) {
            EXPECT_EQ(x, expected_x++);
            const double exact = c.y0 + double(c.y1 - c.y0) * (x - c.x0) / (c.x1 - c.x0);
            EXPECT_LE(std::abs(y - exact), 0.5) << "(" << x << ", " << y << ") of line from " << c.x0;
        }
    }
    EXPECT_TRUE(line(-40, -40, -1, -1).empty());
    // This line spans 65535 columns, more than a signed 16-bit difference can hold.
    EXPECT_TRUE(line(-32768, 250, 32767, 250).empty());
}

TEST(CanvasLine, OnTheScreenIsTheLineWalkWhereverItStarts)
{
    // A line with both ends on the screen takes the canvas's quicker way;
    // its pixels are the walk's, and the walk's depend on the line's runs
    // alone, which the plotter's tables of edges rely on.  Every line of
    // up to 40 columns and rows each way, from two starts.
    for (const auto& [x0, y0] : {std::pair{60, 50}, std::pair{250, 140}})
        for (int run_x = -40; run_x <= 40; ++run_x)
            for (int run_y = -40; run_y <= 40; ++run_y) {
                Pixels walked;
                pc::walk_line(0, 0, run_x, run_y, [&](int x, int y) { walked.insert({x0 + x, y0 + y}); });
                ASSERT_EQ(line(x0, y0, x0 + run_x, y0 + run_y), walked) << run_x << ", " << run_y;
            }
}

TEST(CanvasLine, UsesTheCurrentColour)
{
    pc::Screen screen;
    pc::Canvas canvas(screen);
    canvas.set_color(42);
    canvas.set_pixel(10, 10);
    canvas.move_to(0, 0);
    canvas.line_to(0, 2);
    EXPECT_EQ(screen.pixel(10, 10), 42);
    EXPECT_EQ(screen.pixel(0, 1), 42);
}

} // namespace

namespace {

TEST(CanvasRect, FillsBoundsIncludedAndClips)
{
    pc::Screen screen;
    pc::Canvas canvas(screen);
    canvas.set_color(3);
    // Both x bounds come first, then both y bounds: 318..400 is cut to 318..319, and -5..1 to
    // 0..1.
    canvas.fill_rect(318, 400, -5, 1);
    EXPECT_EQ(lit(screen), (Pixels{{318, 0}, {319, 0}, {318, 1}, {319, 1}}));
}

TEST(CanvasFloodFill, FillsTheFourConnectedRegionOnly)
{
    pc::Screen screen;
    pc::Canvas canvas(screen);
    // A box outline 58..70 x 48..58 in colour 7, and a diagonal gap that a
    // 4-connected fill must not cross.
    canvas.set_color(7);
    canvas.move_to(58, 48);
    canvas.line_to(70, 48);
    canvas.line_to(70, 58);
    canvas.line_to(58, 58);
    canvas.line_to(58, 48);
    canvas.set_color(11);
    canvas.flood_fill(62, 52);
    int inside = 0;
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) {
            const bool interior = x > 58 && x < 70 && y > 48 && y < 58;
            EXPECT_EQ(screen.pixel(x, y) == 11, interior) << x << "," << y;
            inside += interior;
        }
    EXPECT_EQ(inside, 11 * 9);

    // Filling with the colour the seed has changes nothing; so does a seed
    // off the screen.
    const auto before = screen.generation();
    canvas.flood_fill(60, 50);
    canvas.flood_fill(-1, 10);
    EXPECT_EQ(screen.generation(), before);

    // The whole screen, which a recursive fill could not manage.
    canvas.set_color(9);
    // The seed lies outside the box, so colour 9 flows around it and stops at the outline.
    canvas.flood_fill(0, 0);
    EXPECT_EQ(screen.pixel(319, 199), 9);
    EXPECT_EQ(screen.pixel(62, 52), 11);
    EXPECT_EQ(screen.pixel(58, 48), 7);
}

} // namespace
