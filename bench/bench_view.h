// The view every benchmark draws: x and y in -1..1, 64 x 128 points,
// rotation 30 and tilt 45, with the program's state as the dialogue leaves
// it and the grid's storage owned here; and the other shapes a user may
// ask for, which view_runs draws too.
#pragma once

#include <cstdint>
#include <vector>

#include "plot3d/plot_state.h"

inline constexpr int bench_x_divisions = 64;
inline constexpr int bench_y_divisions = 128;
inline constexpr int bench_points = bench_x_divisions * bench_y_divisions;

struct BenchGrid {
    std::vector<double> depth = std::vector<double>(bench_points);
    std::vector<double> sort_key = std::vector<double>(bench_points);
    std::vector<double> horiz = std::vector<double>(bench_points);
    std::vector<double> vert = std::vector<double>(bench_points);
    std::vector<std::int16_t> sort_i = std::vector<std::int16_t>(bench_points);
    std::vector<std::int16_t> sort_j = std::vector<std::int16_t>(bench_points);
};

inline constexpr PlotSetup bench_setup{-1.0, 1.0, -1.0, 1.0, bench_x_divisions, bench_y_divisions};

// Grids of other shapes, by name: the same on a range without symmetry
// (no two of its radii repeat), a coarse grid, long slivers, and one a
// little short of the most points.
struct BenchShape {
    const char* name;
    PlotSetup setup;
};
inline constexpr BenchShape bench_shapes[] = {
    {"64x128", bench_setup},
    {"64x128-asymmetric", {0.13, 1.7, -0.9, 1.3, 64, 128}},
    {"16x16", {-1.0, 1.0, -1.0, 1.0, 16, 16}},
    {"2x4096", {-1.0, 1.0, -1.0, 1.0, 2, 4096}},
    {"90x91", {-1.0, 1.0, -1.0, 1.0, 90, 91}},
};

// Fresh program state for the view of `setup` (at most bench_points
// points), over grid; nothing computed yet.
inline void set_up_bench_view(BenchGrid& grid, const PlotSetup& setup = bench_setup)
{
    reset_plot_state();
    max_pixel_x = 319;
    max_pixel_y = 199;
    plot_setup = setup;
    view_angles = {30.0, 45.0};
    surface_grid = {grid.depth.data(), grid.sort_key.data(), grid.horiz.data(),
                    grid.vert.data(),  grid.sort_i.data(),   grid.sort_j.data()};
}
