/*
 * Holds the plotter's shared records, zeroed at program start, and resets them.
 */
#include "plot3d/plot_state.h"

PlotSetup plot_setup;
ViewAngles view_angles;
SurfaceGrid surface_grid;
ViewExtents view_extents;
ScreenFit screen_fit;
GridHeights grid_heights;
std::int16_t max_pixel_x;
std::int16_t max_pixel_y;

void reset_plot_state()
{
    plot_setup = {};
    view_angles = {};
    surface_grid = {};
    view_extents = {};
    screen_fit = {};
    // With points at 0 the old heights count as absent, so z needs no clearing.
    grid_heights.setup = {};
    grid_heights.points = 0;
    max_pixel_x = 0;
    max_pixel_y = 0;
}
