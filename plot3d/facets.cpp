#include "plot3d/facets.h"

#include <cmath>
#include <cstring>

#include "plot3d/lanes.h"
#include "plot3d/plot_state.h"
#include "plot3d/services.h"

Facet facet;

namespace {

// The most points the dialogue lets a grid have: 64 KiB of reals per array.
constexpr int pixel_capacity = 8192;
static_assert(65536 / sizeof(double) == pixel_capacity);

} // namespace

alignas(16) std::int16_t point_xy[2 * pixel_capacity];
std::int16_t cell_shade[pixel_capacity];

void to_pixel(double h, double v, std::int16_t& x, std::int16_t& y)
{
    x = truncate_to_int16((h - view_extents.horiz_min) * screen_fit.aspect * screen_fit.scale + screen_fit.offset_x);
    y = truncate_to_int16(screen_fit.max_y - (v - view_extents.vert_min) * screen_fit.scale + screen_fit.offset_y);
}

// The grey of a facet from the angle between its normal and the depth axis:
// 63 facing the eye, 0 edge-on; both faces alike.
void shade_facet()
{
    const double a_h = facet.corner_horiz[1] - facet.corner_horiz[0];
    const double a_v = facet.corner_vert[1] - facet.corner_vert[0];
    const double a_d = facet.corner_depth[1] - facet.corner_depth[0];
    const double b_h = facet.corner_horiz[3] - facet.corner_horiz[0];
    const double b_v = facet.corner_vert[3] - facet.corner_vert[0];
    const double b_d = facet.corner_depth[3] - facet.corner_depth[0];
    facet.normal_depth = a_h * b_v - b_h * a_v;
    facet.normal_horiz = b_d * a_v - a_d * b_v;
    facet.normal_vert = a_d * b_h - a_h * b_d;
    facet.normal_length = std::sqrt(facet.normal_horiz * facet.normal_horiz +
                                    (facet.normal_vert * facet.normal_vert + facet.normal_depth * facet.normal_depth));
    if (facet.normal_length == 0.0) {
        facet.shade = 0;
        return;
    }
    facet.shade = truncate_to_int16(std::fabs(facet.normal_depth) / facet.normal_length * 64.0);
    if (facet.shade == 64) facet.shade = 63;
}

namespace {

void draw_span(int from, int to, int row)
{
    // As selections, not a swap behind a branch: which end comes first
    // follows the facet's turn, which no guess predicts.
    const int left = from < to ? from : to;
    to = from < to ? to : from;
    from = left;
    // Clipped to the program's screen; the span service clips to the
    // machine's as well.
    if (from < 0) from = 0;
    if (to > max_pixel_x) to = max_pixel_x;
    set_color(facet.shade);
    fill_span(from, to, row);
}

// A crossing's column: truncate_to_int16 of it, without the tests that
// cannot apply.  On a row the edge crosses, (y - y0) / rise lies in 0..1,
// run * (y - y0) is exact, and rounding keeps the quotient between 0 and
// run; so the crossing lies between the edge's end columns, which are
// 16-bit: never NaN, never beyond the 16-bit range.
inline int crossing_column(double crossing) { return static_cast<int>(crossing); }

} // namespace

// Row by row; on each row the edges' crossings pair up in the order the
// edges are visited, so a concave facet gets the spans of its edge pairs.
void fill_facet()
{
    // Edge e runs from corner e to corner (e + 1) mod 4.  It crosses row y
    // when low < y <= high, the end with the smaller row being excluded and
    // the other included, at run * (y - y0) / rise + x0.  The rows and
    // columns are whole numbers, so they are exact as reals.
    double x0[4], y0[4], run[4], rise[4];
    int low[4], high[4];
    int y_top = facet.corner_y[0];
    int y_bottom = facet.corner_y[0];
    for (int e = 0; e < 4; ++e) {
        const int x_from = facet.corner_x[e], y_from = facet.corner_y[e];
        const int x_to = facet.corner_x[(e + 1) % 4], y_to = facet.corner_y[(e + 1) % 4];
        x0[e] = x_from;
        y0[e] = y_from;
        run[e] = static_cast<double>(x_to - x_from);
        rise[e] = static_cast<double>(y_to - y_from);
        low[e] = y_from < y_to ? y_from : y_to;
        high[e] = y_from < y_to ? y_to : y_from;
        if (y_from < y_top) y_top = y_from;
        if (y_from > y_bottom) y_bottom = y_from;
    }
    // No edge crosses the top row, since each excludes its smaller row;
    // rows off the screen draw nothing.
    const int y_first = y_top + 1 < 0 ? 0 : y_top + 1;
    const int y_last = y_bottom > max_pixel_y ? max_pixel_y : y_bottom;
    for (int scan_y = y_first; scan_y <= y_last; ++scan_y) {
        // Every edge's value is worked out, side by side, and only the
        // crossing ones are kept, without a branch per edge that goes
        // either way; the others (a rise of 0 among them) are written past
        // the count and ignored.
        const double row = scan_y;
        double value[4];
        for (int e = 0; e < 4; ++e) value[e] = run[e] * (row - y0[e]) / rise[e] + x0[e];
        // The crossings in edge order; the first two make a span, and the
        // next two another.
        double crossing[4];
        int crossings = 0;
        for (int e = 0; e < 4; ++e) {
            crossing[crossings] = value[e];
            crossings += (low[e] < scan_y) & (scan_y <= high[e]);
        }
        if (crossings >= 2) draw_span(crossing_column(crossing[0]), crossing_column(crossing[1]), scan_y);
        if (crossings >= 4) draw_span(crossing_column(crossing[2]), crossing_column(crossing[3]), scan_y);
    }
}

void outline_facet()
{
    for (int e = 0; e < 4; ++e) {
        set_color(facet.shade);
        move_to(facet.corner_x[e], facet.corner_y[e]);
        line_to(facet.corner_x[(e + 1) % 4], facet.corner_y[(e + 1) % 4]);
    }
}

void load_corner(int c, int k)
{
    facet.corner_depth[c] = surface_grid.depth[k];
    facet.corner_horiz[c] = surface_grid.horiz[k];
    facet.corner_vert[c] = surface_grid.vert[k];
}

void draw_facet(int i, int j)
{
    const int k = i * plot_setup.y_divisions + j;
    const int corner_cell[4] = {k, k + plot_setup.y_divisions, k + plot_setup.y_divisions + 1, k + 1};
    for (int c = 0; c < 4; ++c) {
        load_corner(c, corner_cell[c]);
        to_pixel(facet.corner_horiz[c], facet.corner_vert[c], facet.corner_x[c], facet.corner_y[c]);
    }
    shade_facet();
    fill_facet();
    outline_facet();
}
