// The view every benchmark draws: x and y in -1..1, 64 x 128 points,
// rotation 30 and tilt 45, with the program's state as the dialogue leaves
// it and the grid's storage owned here.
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

// Fresh program state for the view, over grid; nothing computed yet.
inline void set_up_bench_view(BenchGrid& grid)
{
    reset_plot_state();
    max_pixel_x = 319;
    max_pixel_y = 199;
    plot_setup = {-1.0, 1.0, -1.0, 1.0, bench_x_divisions, bench_y_divisions};
    view_angles = {30.0, 45.0};
    surface_grid = {grid.depth.data(), grid.sort_key.data(), grid.horiz.data(),
                    grid.vert.data(),  grid.sort_i.data(),   grid.sort_j.data()};
}
