/*
 * Checks the height function and the grid built from it: sample positions, rotation, tilt and the
 * bounds of the result. The EvaluateGrid tests go through evaluate(), which sizes the grid, stores
 * ranges and angles in globals and runs evaluate_grid(). They then read surface_grid and
 * view_extents, which hold the latest evaluation. Expected values come from surface_z() or from
 * plain arithmetic on the grid indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plot3d/surface.h"
#include "plot_fixture.h"

namespace {

TEST(SurfaceZ, HasItsPeakRipplesAndSymmetry)
{
    EXPECT_EQ(surface_z(0, 0), 2.0);
    EXPECT_NEAR(surface_z(1, 0), 0.0366689, 1e-7);
    EXPECT_NEAR(surface_z(0, 1), 0.0366689, 1e-7);
    EXPECT_NEAR(surface_z(0.5, 0.5), 0.00691112, 1e-8);
    // A zero where 7r is an odd multiple of pi/2.
    EXPECT_NEAR(surface_z(M_PI / 14, 0), 0.0, 1e-30);
    for (auto [x, y] : {std::pair{0.3, -0.7}, {1.25, 0.5}, {-2.0, 0.1}}) {
        const double z = surface_z(x, y);
        // Exact comparison is deliberate: changing a sign or swapping the arguments must not alter
        // even the last bit.
        EXPECT_EQ(surface_z(-x, y), z);
        EXPECT_EQ(surface_z(x, -y), z);
        EXPECT_EQ(surface_z(y, x), z);
        EXPECT_GE(z, 0.0);
        EXPECT_LE(z, 2.0);
    }
}

class EvaluateGrid : public testing::Test {
protected:
    void evaluate(int x_divisions, int y_divisions, double rotation, double tilt, double x_min = -1, double x_max = 1,
                  double y_min = -1, double y_max = 1)
    {
        set_up_grid(storage, x_divisions, y_divisions);
        plot_setup.x_min = x_min;
        plot_setup.x_max = x_max;
        plot_setup.y_min = y_min;
        plot_setup.y_max = y_max;
        // Angles are in degrees, rotation first; the tests below rely on 90 being a quarter turn.
        view_angles = {rotation, tilt};
        evaluate_grid();
    }
    GridStorage storage;
};

TEST_F(EvaluateGrid, StopsOneStepShortOfTheLargestValues)
{
    // The steps are 2 / 4 = 0.5 and 3 / 3 = 1, so the last samples are 0.5 and 2, and the upper
    // bounds 1 and 3 are never sampled.
    evaluate(4, 3, 0, 0, -1, 1, 0, 3);
    // Without rotation or tilt depth is x, horiz is y and vert is z.
    const double columns[] = {-1, -0.5, 0, 0.5};
    const double rows[] = {0, 1, 2};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            // Points are stored with j running fastest, so the stride is the number of y
            // divisions: i = 2, j = 1 is entry 7.
            const int k = i * 3 + j;
            EXPECT_EQ(surface_grid.depth[k], columns[i]);
            EXPECT_EQ(surface_grid.horiz[k], rows[j]);
            EXPECT_EQ(surface_grid.vert[k], surface_z(columns[i], rows[j]));
            EXPECT_EQ(surface_grid.sort_i[k], i);
            EXPECT_EQ(surface_grid.sort_j[k], j);
        }
}

TEST_F(EvaluateGrid, AccumulatesTheGridByRepeatedAddition)
{
    // 0.1 added ten times is not 0.1 * 10; the grid follows the sums.
    evaluate(11, 2, 0, 0, 0, 1.1, 0, 1);
    double x = 0;
    // With two y divisions, entry i * 2 is the point with j = 0, and its depth is the unrotated x.
    for (int i = 0; i < 11; ++i, x += 0.1) EXPECT_EQ(surface_grid.depth[i * 2], x) << i;
    EXPECT_NE(surface_grid.depth[10 * 2], 10 * 0.1);
}

TEST_F(EvaluateGrid, TiltsAboutTheHorizAxis)
{
    evaluate(4, 4, 0, 90);
    for (int k = 0; k < 16; ++k) {
        // sort_i and sort_j give back the indices of entry k; steps of 0.5 from -1 are exact in
        // binary, so x and y carry no rounding error.
        const double x = -1 + 0.5 * surface_grid.sort_i[k];
        const double y = -1 + 0.5 * surface_grid.sort_j[k];
        // A quarter turn of tilt moves height into depth and x into negative vert. The cosine of
        // 90 degrees is not exactly 0 in doubles, hence the tolerance; horiz takes no part in the
        // tilt and must match exactly.
        EXPECT_NEAR(surface_grid.depth[k], surface_z(x, y), 1e-15);
        EXPECT_NEAR(surface_grid.vert[k], -x, 1e-15);
        EXPECT_EQ(surface_grid.horiz[k], y);
    }
}

TEST_F(EvaluateGrid, RotatesAboutZBeforeTilting)
{
    evaluate(4, 4, 90, 0);
    for (int k = 0; k < 16; ++k) {
        const double x = -1 + 0.5 * surface_grid.sort_i[k];
        const double y = -1 + 0.5 * surface_grid.sort_j[k];
        EXPECT_NEAR(surface_grid.depth[k], y, 1e-15);
        EXPECT_NEAR(surface_grid.horiz[k], -x, 1e-15);
    }
}

TEST_F(EvaluateGrid, ExtentsAreTheBoundsOfTheGridPoints)
{
    // The angles include some beyond a full turn, and the x range runs backwards from 1 to -1,
    // giving a negative step.
    for (auto [rotation, tilt] : {std::pair{30.0, 45.0}, {-720.0, 1000.0}, {0.0, 0.0}}) {
        evaluate(9, 7, rotation, tilt, 1, -1, -0.5, 2);
        const int n = grid_points();
        // These names bind by position, so they must follow the order of the fields in
        // view_extents.
        const auto [depth_max, horiz_min, horiz_max, vert_min, vert_max] = view_extents;
        EXPECT_EQ(*std::max_element(surface_grid.depth, surface_grid.depth + n), depth_max);
        EXPECT_EQ(*std::min_element(surface_grid.horiz, surface_grid.horiz + n), horiz_min);
        EXPECT_EQ(*std::max_element(surface_grid.horiz, surface_grid.horiz + n), horiz_max);
        EXPECT_EQ(*std::min_element(surface_grid.vert, surface_grid.vert + n), vert_min);
        EXPECT_EQ(*std::max_element(surface_grid.vert, surface_grid.vert + n), vert_max);
    }
}

TEST_F(EvaluateGrid, EqualBoundsGiveOnePoint)
{
    // Both steps are 0, so all 15 points coincide and the extents have no width or height.
    evaluate(3, 5, 30, 45, 0.25, 0.25, -0.5, -0.5);
    for (int k = 1; k < 15; ++k) {
        EXPECT_EQ(surface_grid.depth[k], surface_grid.depth[0]);
        EXPECT_EQ(surface_grid.horiz[k], surface_grid.horiz[0]);
        EXPECT_EQ(surface_grid.vert[k], surface_grid.vert[0]);
    }
    EXPECT_EQ(view_extents.horiz_min, view_extents.horiz_max);
    EXPECT_EQ(view_extents.vert_min, view_extents.vert_max);
    EXPECT_EQ(view_extents.depth_max, surface_grid.depth[0]);
}

} // namespace
