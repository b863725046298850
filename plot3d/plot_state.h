// The plotter's program-wide records: what the dialogue reads, the grid
// that every view rewrites, and what each phase leaves for the next.
#pragma once

#include <cstdint>

struct PlotSetup {
    double x_min;
    double x_max;
    double y_min;
    double y_max;
    std::int16_t x_divisions;
    std::int16_t y_divisions;
};

struct ViewAngles {
    double rotation_deg;
    double tilt_deg;
};

// Six parallel arrays of x_divisions * y_divisions entries.  depth, horiz
// and vert are always indexed by cell index i * y_divisions + j; after the
// depth sort sort_key, sort_i and sort_j are in painting order.
struct SurfaceGrid {
    double* depth;
    double* sort_key;
    double* horiz;
    double* vert;
    std::int16_t* sort_i;
    std::int16_t* sort_j;
};

struct ViewExtents {
    double depth_max;
    double horiz_min;
    double horiz_max;
    double vert_min;
    double vert_max;
};

struct ScreenFit {
    double max_x;
    double max_y;
    double aspect;
    double scale;
    double offset_x;
    double offset_y;
};

// The surface's height at every grid point, which the setup alone decides,
// not the view: the first view of a setup works them out and every later
// view of it takes them from here.  setup is the one they belong to;
// points is 0 while there are none.
struct GridHeights {
    PlotSetup setup;
    int points;
    double z[8192];
};

extern PlotSetup plot_setup;
extern ViewAngles view_angles;
extern SurfaceGrid surface_grid;
extern ViewExtents view_extents;
extern ScreenFit screen_fit;
extern GridHeights grid_heights;
extern std::int16_t max_pixel_x;
extern std::int16_t max_pixel_y;

// n, the number of grid points.
inline int grid_points() { return plot_setup.x_divisions * plot_setup.y_divisions; }

// Everything back to zero, as at program start.  The grid's arrays are
// forgotten, not released.
void reset_plot_state();

// A real as a pixel column, row or palette index: truncated toward zero;
// beyond the 16-bit range it saturates, and NaN gives 0.
inline std::int16_t truncate_to_int16(double value)
{
    if (value != value) return 0;
    if (value <= -32768.0) return -32768;
    if (value >= 32767.0) return 32767;
    return static_cast<std::int16_t>(static_cast<int>(value));
}

// The phases of one view, in the order the main loop runs them.
void evaluate_grid();
void adjust_perspective();
void sort_by_distance();
void set_up_display();
void draw_facets();

// The whole program: dialogue, allocation, views.  Returns the exit status.
int run_plotter();
