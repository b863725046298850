/*
 * Draws single facets from the shared facet record onto a 320 x 200 screen and compares the lit
 * pixels with expected sets. The tests place corners by hand, then call the fill and the outline
 * separately to show which pixels come from which. Shading is checked on the record alone, without
 * a screen. The last test goes through draw_facets with a hand-made grid, painting order and
 * screen fit.
 */
#include <gtest/gtest.h>

#include <set>

#include "plot3d/facets.h"
#include "plot_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class FacetDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        set_up_grid(storage, 2, 2);
        test.machine().set_video_mode(19);
    }
    void corners(std::array<std::pair<int, int>, 4> xy, int shade = 40)
    {
        for (int c = 0; c < 4; ++c) {
            facet.corner_x[c] = static_cast<std::int16_t>(xy[c].first);
            facet.corner_y[c] = static_cast<std::int16_t>(xy[c].second);
        }
        facet.shade = static_cast<std::int16_t>(shade);
    }
    // A pixel counts as lit when its color is not 0, so a facet of shade 0 would look as if
    // nothing had been drawn.
    Pixels lit_on_row(int y)
    {
        Pixels pixels;
        for (int x = 0; x < 320; ++x)
            if (test.machine().screen().pixel(x, y) != 0) pixels.insert({x, y});
        return pixels;
    }
    Pixels lit()
    {
        Pixels pixels;
        for (int y = 0; y < 200; ++y) pixels.merge(lit_on_row(y));
        return pixels;
    }
    static Pixels block(int x0, int x1, int y0, int y1)
    {
        Pixels pixels;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) pixels.insert({x, y});
        return pixels;
    }
    TestMachine test;
    GridStorage storage;
};

// The fill leaves out a facet's top row and includes its bottom one: corners on rows 10 and 20
// fill rows 11 to 20. The outline supplies row 10.
TEST_F(FacetDrawing, FillsASquareBelowItsTopRow)
{
    corners({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
    fill_facet();
    EXPECT_EQ(lit(), block(10, 20, 11, 20));
    outline_facet();
    EXPECT_EQ(lit(), block(10, 20, 10, 20));
    EXPECT_EQ(test.machine().screen().pixel(15, 10), 40) << "the outline is in the facet's shade";
}

TEST_F(FacetDrawing, PairsCrossingsInEdgeOrder)
{
    // A dart: on row 4 the edges cross at 4, 16, 18 and 2, giving the spans
    // 4..16 and 2..18, so the notch between the points is filled.
    corners({{{0, 0}, {10, 10}, {20, 0}, {10, 20}}});
    fill_facet();
    EXPECT_EQ(lit_on_row(4), block(2, 18, 4, 4));
    EXPECT_TRUE(lit_on_row(0).empty());
    // Here just the two long edges cross, at 12.5 and 7.5, and both are cut down to whole columns,
    // giving 7..12.
    EXPECT_EQ(lit_on_row(15), block(7, 12, 15, 15));
}

TEST_F(FacetDrawing, FlatAndPointFacets)
{
    corners({{{5, 7}, {30, 7}, {12, 7}, {1, 7}}});
    fill_facet();
    EXPECT_TRUE(lit().empty()) << "no span on a single row";
    outline_facet();
    EXPECT_EQ(lit(), block(1, 30, 7, 7));

    // Setting the mode again clears the screen; otherwise the line on row 7 would still be lit in
    // the next check.
    test.machine().set_video_mode(19);
    corners({{{50, 60}, {50, 60}, {50, 60}, {50, 60}}});
    fill_facet();
    outline_facet();
    EXPECT_EQ(lit(), block(50, 50, 60, 60));
}

// The corners span 65535 pixels each way, more than 16 bits can hold as a signed difference, so
// the edge arithmetic needs a wider type.
TEST_F(FacetDrawing, FarOffCornersDrawOnlyWhatIsOnTheScreen)
{
    corners({{{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}});
    fill_facet();
    EXPECT_EQ(lit(), block(0, 319, 0, 199));
}

// The shade is 64 times the cosine of the angle between the normal and the depth axis, kept to 63
// at most. For the normal (-1, 0, 1) that is 64 / sqrt(2) = 45.25, stored as 45. The last case
// puts the corners on one line, so the normal has length 0 and the shade must come out as 0 rather
// than from a division by zero.
TEST(ShadeFacet, FollowsTheAngleToTheDepthAxis)
{
    const struct {
        std::array<double, 4> depth;
        std::array<double, 4> vert;
        int shade;
    } cases[] = {
        {{2, 2, 2, 2}, {0, 0, 1, 1}, 63}, // facing the eye: 64 clamped
        {{0, 1, 1, 0}, {0, 0, 1, 1}, 45}, // normal (-1, 0, 1)
        {{0, 1, 1, 0}, {5, 5, 5, 5}, 0},  // edge-on
        {{3, 3, 3, 3}, {5, 5, 5, 5}, 0},  // no normal at all
    };
    for (const auto& c : cases) {
        for (int k = 0; k < 4; ++k) {
            facet.corner_depth[k] = c.depth[k];
            facet.corner_vert[k] = c.vert[k];
        }
        const double horiz[4] = {0, 1, 1, 0};
        std::copy(horiz, horiz + 4, facet.corner_horiz);
        shade_facet();
        EXPECT_EQ(facet.shade, c.shade);
    }
    facet.corner_depth[0] = facet.corner_depth[1] = facet.corner_depth[2] = facet.corner_depth[3] = 1;
    facet.corner_vert[0] = 0, facet.corner_vert[1] = 0, facet.corner_vert[2] = 1, facet.corner_vert[3] = 1;
    shade_facet();
    EXPECT_EQ(facet.normal_horiz, 0);
    EXPECT_EQ(facet.normal_vert, 0);
    EXPECT_EQ(facet.normal_depth, 1);
}

TEST_F(FacetDrawing, ASmallestGridHasOneFacet)
{
    // Four points in painting order; only (0, 0) opens a cell.
    const double depth[] = {3, 3, 3, 3}, horiz[] = {0, 0, 1, 1}, vert[] = {0, 1, 0, 1};
    for (int k = 0; k < 4; ++k) {
        surface_grid.depth[k] = depth[k];
        surface_grid.horiz[k] = horiz[k];
        surface_grid.vert[k] = vert[k];
    }
    const std::int16_t order_i[] = {1, 0, 1, 0}, order_j[] = {1, 1, 0, 0};
    std::copy(order_i, order_i + 4, surface_grid.sort_i);
    std::copy(order_j, order_j + 4, surface_grid.sort_j);
    // Columns come from 10 + 1.2 * 100 * horiz, giving 10 and 130. Rows count downwards from 199 -
    // 50 = 149, so vert 1 lands on 149 - 100 = 49.
    view_extents = {3, 0, 1, 0, 1};
    screen_fit = {319, 199, 1.2, 100, 10, -50};
    draw_facets();
    // Corners at columns 10 and 130, rows 149 and 49, shade 63.
    EXPECT_EQ(lit(), block(10, 130, 49, 149));
    EXPECT_EQ(test.machine().screen().pixel(70, 100), 63);
}

} // namespace
