#include "plot3d/facets.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Every grid point's pixel, two at a time.  The same operations in the same
// order as to_pixel, each an IEEE double operation like its scalar form, so
// each value is the same; then truncate_to_int16 as selections: NaN to 0,
// clamped to -32768..32767, truncated.  Inside the clamp the truncation is
// C's; at either bound the clamp gives the saturated value itself.
void grid_to_pixels()
{
    const int n = grid_points();
    int k = 0;
#if defined(__SSE2__)
    const __m128d horiz_min = _mm_set1_pd(view_extents.horiz_min);
    const __m128d vert_min = _mm_set1_pd(view_extents.vert_min);
    const __m128d aspect = _mm_set1_pd(screen_fit.aspect);
    const __m128d scale = _mm_set1_pd(screen_fit.scale);
    const __m128d offset_x = _mm_set1_pd(screen_fit.offset_x);
    const __m128d offset_y = _mm_set1_pd(screen_fit.offset_y);
    const __m128d max_y = _mm_set1_pd(screen_fit.max_y);
    const __m128d lowest = _mm_set1_pd(-32768.0);
    const __m128d highest = _mm_set1_pd(32767.0);
    auto truncate = [&](__m128d value) {
        // max_pd gives its second operand for a NaN first one; the mask
        // then makes it 0.
        __m128d clamped = _mm_min_pd(_mm_max_pd(value, lowest), highest);
        clamped = _mm_andnot_pd(_mm_cmpunord_pd(value, value), clamped);
        return _mm_cvttpd_epi32(clamped);
    };
    for (; k + 2 <= n; k += 2) {
        const __m128d h = _mm_loadu_pd(surface_grid.horiz + k);
        const __m128d v = _mm_loadu_pd(surface_grid.vert + k);
        const __m128d x = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(h, horiz_min), aspect), scale), offset_x);
        const __m128d y = _mm_add_pd(_mm_sub_pd(max_y, _mm_mul_pd(_mm_sub_pd(v, vert_min), scale)), offset_y);
        alignas(16) std::int32_t xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), truncate(x));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), truncate(y));
        point_xy[2 * k] = static_cast<std::int16_t>(xs[0]);
        point_xy[2 * k + 1] = static_cast<std::int16_t>(ys[0]);
        point_xy[2 * k + 2] = static_cast<std::int16_t>(xs[1]);
        point_xy[2 * k + 3] = static_cast<std::int16_t>(ys[1]);
    }
#endif
    for (; k < n; ++k) to_pixel(surface_grid.horiz[k], surface_grid.vert[k], point_xy[2 * k], point_xy[2 * k + 1]);
}

// Every cell's shade, by cell index, two neighbouring cells of a row at a
// time: shade_facet's operations in its order on both at once (sqrt and
// division are exact IEEE operations in either form, and fabs only clears
// the sign), then its zero test and truncation on each.
void shade_cells()
{
    const int y_divisions = plot_setup.y_divisions;
    for (int i = 0; i + 1 < plot_setup.x_divisions; ++i) {
        int j = 0;
#if defined(__SSE2__)
        const double* d = surface_grid.depth;
        const double* h = surface_grid.horiz;
        const double* v = surface_grid.vert;
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d sixty_four = _mm_set1_pd(64.0);
        for (; j + 2 < y_divisions; j += 2) {
            const int k0 = i * y_divisions + j, k1 = k0 + y_divisions, k3 = k0 + 1;
            const __m128d h0 = _mm_loadu_pd(h + k0), v0 = _mm_loadu_pd(v + k0), d0 = _mm_loadu_pd(d + k0);
            const __m128d a_h = _mm_sub_pd(_mm_loadu_pd(h + k1), h0);
            const __m128d a_v = _mm_sub_pd(_mm_loadu_pd(v + k1), v0);
            const __m128d a_d = _mm_sub_pd(_mm_loadu_pd(d + k1), d0);
            const __m128d b_h = _mm_sub_pd(_mm_loadu_pd(h + k3), h0);
            const __m128d b_v = _mm_sub_pd(_mm_loadu_pd(v + k3), v0);
            const __m128d b_d = _mm_sub_pd(_mm_loadu_pd(d + k3), d0);
            const __m128d n_d = _mm_sub_pd(_mm_mul_pd(a_h, b_v), _mm_mul_pd(b_h, a_v));
            const __m128d n_h = _mm_sub_pd(_mm_mul_pd(b_d, a_v), _mm_mul_pd(a_d, b_v));
            const __m128d n_v = _mm_sub_pd(_mm_mul_pd(a_d, b_h), _mm_mul_pd(a_h, b_d));
            const __m128d length = _mm_sqrt_pd(
                _mm_add_pd(_mm_mul_pd(n_h, n_h), _mm_add_pd(_mm_mul_pd(n_v, n_v), _mm_mul_pd(n_d, n_d))));
            const __m128d value = _mm_mul_pd(_mm_div_pd(_mm_andnot_pd(sign, n_d), length), sixty_four);
            alignas(16) double lengths[2], values[2];
            _mm_store_pd(lengths, length);
            _mm_store_pd(values, value);
            for (int c = 0; c < 2; ++c) {
                std::int16_t shade = 0;
                if (lengths[c] != 0.0) {
                    shade = truncate_to_int16(values[c]);
                    if (shade == 64) shade = 63;
                }
                cell_shade[k0 + c] = shade;
            }
        }
#endif
        for (; j + 1 < y_divisions; ++j) {
            const int k = i * y_divisions + j;
            cell_shade[k] = shade_of(k, k + y_divisions, k + 1);
        }
    }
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
