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

namespace {

// Grid point k's place in view space as corner c of the facet.
inline void load_corner(int c, int k)
{
    facet.corner_depth[c] = surface_grid.depth[k];
    facet.corner_horiz[c] = surface_grid.horiz[k];
    facet.corner_vert[c] = surface_grid.vert[k];
}

} // namespace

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

// ---------------------------------------------------------------------------
// The fast way through a view.  draw_facets gives the screen that a
// draw_facet for each cell in painting order gives, and leaves the facet
// record and the canvas as the last of them leaves them.

namespace {

// The shade of a cell whose corners 0, 1 and 3 are grid points k0, k1 and
// k3, by the steps of shade_facet.
inline std::int16_t shade_of(int k0, int k1, int k3)
{
    const double* d = surface_grid.depth;
    const double* h = surface_grid.horiz;
    const double* v = surface_grid.vert;
    const double a_h = h[k1] - h[k0], a_v = v[k1] - v[k0], a_d = d[k1] - d[k0];
    const double b_h = h[k3] - h[k0], b_v = v[k3] - v[k0], b_d = d[k3] - d[k0];
    const double normal_depth = a_h * b_v - b_h * a_v;
    const double normal_horiz = b_d * a_v - a_d * b_v;
    const double normal_vert = a_d * b_h - a_h * b_d;
    const double length = std::sqrt(normal_horiz * normal_horiz + (normal_vert * normal_vert + normal_depth * normal_depth));
    if (length == 0.0) return 0;
    const std::int16_t shade = truncate_to_int16(std::fabs(normal_depth) / length * 64.0);
    return shade == 64 ? 63 : shade;
}

} // namespace

namespace {

#if defined(PLOT3D_LANES)
// to_pixel on a lane's worth of points at a time from k on, while a whole
// one is left; returns the first point not done.  Each lane does
// to_pixel's operations in its order, so each real is the same, and
// clamp_for_int16 and truncation toward zero then give truncate_to_int16's
// value.
template <typename V>
int pixel_lanes(int k, int n)
{
    const double* const horiz = surface_grid.horiz;
    const double* const vert = surface_grid.vert;
    std::int16_t* const xy = point_xy;
    const V horiz_min = splat<V>(view_extents.horiz_min), vert_min = splat<V>(view_extents.vert_min);
    const V aspect = splat<V>(screen_fit.aspect), scale = splat<V>(screen_fit.scale);
    const V offset_x = splat<V>(screen_fit.offset_x), offset_y = splat<V>(screen_fit.offset_y);
    const V max_y = splat<V>(screen_fit.max_y);
    for (; k + lanes<V> <= n; k += lanes<V>) {
        const V x = (load<V>(horiz + k) - horiz_min) * aspect * scale + offset_x;
        const V y = max_y - (load<V>(vert + k) - vert_min) * scale + offset_y;
        store_pixels(xy + 2 * k, clamp_for_int16(x), clamp_for_int16(y));
    }
    return k;
}

// shade_of on a lane's worth of cells k, k + 1, ... at a time, while a
// whole one is left before `end`; returns the first cell not done.  Each
// lane does shade_of's operations in its order (magnitude only clears the
// sign, as fabs does); a zero length is made a value of 0, which truncates
// to the 0 that shade_of returns for it, and the rest is truncate_to_int16
// and the change of 64 to 63 on each lane.
template <typename V>
int shade_lanes(int k, int end, int y_divisions)
{
    const double* const d = surface_grid.depth;
    const double* const h = surface_grid.horiz;
    const double* const v = surface_grid.vert;
    std::int16_t* const shades = cell_shade;
    const V sixty_four = splat<V>(64.0), zero = splat<V>(0.0);
    for (; k + lanes<V> <= end; k += lanes<V>) {
        const int k1 = k + y_divisions, k3 = k + 1;
        const V h0 = load<V>(h + k), v0 = load<V>(v + k), d0 = load<V>(d + k);
        const V a_h = load<V>(h + k1) - h0, a_v = load<V>(v + k1) - v0, a_d = load<V>(d + k1) - d0;
        const V b_h = load<V>(h + k3) - h0, b_v = load<V>(v + k3) - v0, b_d = load<V>(d + k3) - d0;
        const V normal_depth = a_h * b_v - b_h * a_v;
        const V normal_horiz = b_d * a_v - a_d * b_v;
        const V normal_vert = a_d * b_h - a_h * b_d;
        const V length = square_root(normal_horiz * normal_horiz + (normal_vert * normal_vert + normal_depth * normal_depth));
        const V value = magnitude(normal_depth) / length * sixty_four;
        store_shades(shades + k, clamp_for_int16(length == zero ? zero : value));
    }
    return k;
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int pixels_wide(int n) { return pixel_lanes<Pair>(pixel_lanes<Quad>(0, n), n); }

__attribute__((target("avx2"), flatten)) int shades_wide(int end, int y_divisions)
{
    return shade_lanes<Pair>(shade_lanes<Quad>(0, end, y_divisions), end, y_divisions);
}
#endif

} // namespace

// Every grid point's pixel, a lane's worth at a time, the last few one by
// one.
void grid_to_pixels()
{
    const int n = grid_points();
    int k = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) k = pixels_wide(n);
#endif
#if defined(PLOT3D_LANES)
    k = pixel_lanes<Pair>(k, n);
#endif
    for (; k < n; ++k) to_pixel(surface_grid.horiz[k], surface_grid.vert[k], point_xy[2 * k], point_xy[2 * k + 1]);
}

// Every cell's shade, by cell index, as one run over the rows but the last:
// the entries of the grid's last column (j = y_divisions - 1, no cell) are
// worked out from the next row's first point and mean nothing, and every
// point they read is in the grid.
void shade_cells()
{
    const int y_divisions = plot_setup.y_divisions;
    const int end = (plot_setup.x_divisions - 1) * y_divisions;
    int k = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) k = shades_wide(end, y_divisions);
#endif
#if defined(PLOT3D_LANES)
    k = shade_lanes<Pair>(k, end, y_divisions);
#endif
    for (; k < end; ++k) cell_shade[k] = shade_of(k, k + y_divisions, k + 1);
}

void draw_facets()
{
    const int y_divisions = plot_setup.y_divisions;
    grid_to_pixels();
    shade_cells();
    describe_small_cells();
    const int last = paint_cells();
    if (last < 0) return;
    mark_screen_changed();
    // The facet record and the canvas as the last draw_facet leaves them.
    const int corner_cell[4] = {last, last + y_divisions, last + y_divisions + 1, last + 1};
    for (int c = 0; c < 4; ++c) {
        load_corner(c, corner_cell[c]);
        facet.corner_x[c] = point_xy[2 * corner_cell[c]];
        facet.corner_y[c] = point_xy[2 * corner_cell[c] + 1];
    }
    shade_facet();
    set_color(facet.shade);
    move_to(facet.corner_x[0], facet.corner_y[0]);
}
