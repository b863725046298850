/*
 * Checks how adjust_perspective pulls surface points toward the centre of the view and turns their
 * depths into distances from an eye. Each test fills the global surface_grid and view_extents,
 * calls it, and reads the results from the same arrays. Those arrays belong to a GridStorage,
 * which must outlive their use through surface_grid. Small grids are checked against values worked
 * out by hand, a computed view against bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plot_fixture.h"

namespace {

class AdjustPerspective : public testing::Test {
protected:
    void SetUp() override { set_up_grid(storage, 2, 2); }
    // Fills the arrays in list order without a bound check, so a list may hold at most the four
    // points of the 2 x 2 grid.
    void points(std::initializer_list<std::array<double, 3>> depth_horiz_vert)
    {
        int k = 0;
        for (const auto& p : depth_horiz_vert) {
            surface_grid.depth[k] = p[0];
            surface_grid.horiz[k] = p[1];
            surface_grid.vert[k] = p[2];
            ++k;
        }
    }
    GridStorage storage;
};

TEST_F(AdjustPerspective, ProjectsTowardTheCentreFromAnEyeInFront)
{
    // The larger range is 2, so the eye stands 2 * 2 in front of the largest depth, 1.
    view_extents = {1, -1, 1, 0, 0.5};
    points({{0, 1, 0.5}, {1, -1, 0}, {1, 1, 0.5}, {0.5, 0, 0.25}});
    adjust_perspective();
    // Eye at depth 5, centre (0, 0.25).
    EXPECT_DOUBLE_EQ(surface_grid.depth[0], std::sqrt(26.0625));
    // The eye is 5 from this point's depth and 4 from the front, so offsets from the centre shrink
    // by 4/5: 1 becomes 0.8, and 0.25 + 0.25 * 0.8 gives 0.45.
    EXPECT_DOUBLE_EQ(surface_grid.horiz[0], 0.8);
    EXPECT_DOUBLE_EQ(surface_grid.vert[0], 0.45);
    EXPECT_DOUBLE_EQ(surface_grid.depth[1], std::sqrt(17.0625));
    EXPECT_EQ(surface_grid.horiz[1], -1);
    EXPECT_EQ(surface_grid.vert[1], 0);
    EXPECT_EQ(surface_grid.depth[3], 4.5);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(surface_grid.sort_key[k], surface_grid.depth[k]);
        EXPECT_GE(surface_grid.depth[k], 4.0);
        EXPECT_GE(surface_grid.horiz[k], -1);
        EXPECT_LE(surface_grid.horiz[k], 1);
        EXPECT_GE(surface_grid.vert[k], 0);
        EXPECT_LE(surface_grid.vert[k], 0.5);
    }
}

TEST_F(AdjustPerspective, RunsWhenEitherRangeIsOpen)
{
    const struct {
        ViewExtents extents;
        std::array<double, 3> point;
        double distance;
    } cases[] = {
        // Only vertical extent: R = 1, eye at 3.
        {{1, 0, 0, 0, 1}, {1, 0, 1}, std::sqrt(0.25 + 4)},
        // Only horizontal extent: R = 2, eye at 5.
        {{1, 0, 2, 0, 0}, {1, 2, 0}, std::sqrt(1 + 16)},
    };
    for (const auto& c : cases) {
        view_extents = c.extents;
        points({c.point, c.point, c.point, c.point});
        adjust_perspective();
        EXPECT_DOUBLE_EQ(surface_grid.depth[0], c.distance);
    }
}

TEST_F(AdjustPerspective, LeavesASinglePointAlone)
{
    view_extents = {0.5, 2, 2, 3, 3};
    points({{0.5, 2, 3}, {0.5, 2, 3}, {0.5, 2, 3}, {0.5, 2, 3}});
    adjust_perspective();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(surface_grid.depth[k], 0.5);
        EXPECT_EQ(surface_grid.horiz[k], 2);
        EXPECT_EQ(surface_grid.vert[k], 3);
        // The fixture sets the keys to 0, so 0.5 shows that they are filled even when both ranges
        // are zero.
        EXPECT_EQ(surface_grid.sort_key[k], 0.5);
    }
}

TEST(AdjustPerspectiveOnAView, KeepsEveryPointInTheBox)
{
    GridStorage storage;
    set_up_view(storage, {-1.5, 1, -1, 2, 40, 30}, {30, 45});
    evaluate_grid();
    const ViewExtents before = view_extents;
    adjust_perspective();
    const double reach = std::max(before.horiz_max - before.horiz_min, before.vert_max - before.vert_min);
    for (int k = 0; k < grid_points(); ++k) {
        EXPECT_GE(surface_grid.horiz[k], before.horiz_min);
        EXPECT_LE(surface_grid.horiz[k], before.horiz_max);
        EXPECT_GE(surface_grid.vert[k], before.vert_min);
        EXPECT_LE(surface_grid.vert[k], before.vert_max);
        EXPECT_GE(surface_grid.depth[k], 2.0 * reach);
    }
    EXPECT_EQ(std::memcmp(&before, &view_extents, sizeof before), 0);
}

} // namespace
