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

#if defined(__SSE2__)
// A small facet fits a box of 8 x 8 pixels: its mask is a 64-bit word with
// row r of the box in byte r and column c in bit c of it.
constexpr int box_size = 8;
constexpr int max_run = box_size - 1;
constexpr int runs = 2 * max_run + 1;

// An edge's tables are indexed by (run_x + 7) * 15 + run_y + 7.
// line_bits: the pixels of a line over those runs, from the corner of its
// own bounding box.
std::uint64_t line_bits[runs * runs];
// floor_quotient[p + 49][rise + 7] = floor(p / rise) for |p| <= 49 and
// 0 < |rise| <= 7; 0 for a rise of 0, which never crosses a row.
constexpr int max_product = max_run * max_run;
std::int8_t floor_quotient[2 * max_product + 1][runs];
// For an edge of those runs and a row r rows below its first corner
// (r = -7..8 at [r + 7]): its crossing's column less the corner's when it
// crosses the row, else far beyond any column (edge_from high, edge_to low);
// edge_count 1 when it crosses.
alignas(16) std::int16_t edge_from[runs * runs][16];
alignas(16) std::int16_t edge_to[runs * runs][16];
alignas(16) std::int16_t edge_count[runs * runs][16];
constexpr std::int16_t no_crossing = 100;
// byte_mask[b]: 0xFF in byte c where bit c of b is set.
std::uint64_t byte_mask[256];
bool tables_ready = false;

void prepare_tables()
{
    for (int run_x = -max_run; run_x <= max_run; ++run_x)
        for (int run_y = -max_run; run_y <= max_run; ++run_y)
            line_bits[(run_x + max_run) * runs + run_y + max_run] = line_pixels(run_x, run_y);
    for (int p = -max_product; p <= max_product; ++p) {
        for (int rise = -max_run; rise <= max_run; ++rise) {
            int q = 0;
            if (rise != 0) {
                q = p / rise;
                if (p % rise != 0 && (p < 0) != (rise < 0)) --q;
            }
            floor_quotient[p + max_product][rise + max_run] = static_cast<std::int8_t>(q);
        }
    }
    for (int run = -max_run; run <= max_run; ++run) {
        for (int rise = -max_run; rise <= max_run; ++rise) {
            for (int r = -max_run; r <= box_size; ++r) {
                // The row test of fill_facet, low < row <= high, with the
                // rows counted from the edge's first corner.
                const bool crosses = rise > 0 ? (0 < r && r <= rise) : (rise < r && r <= 0);
                const int column = crosses ? floor_quotient[run * r + max_product][rise + max_run] : 0;
                const int edge = (run + max_run) * runs + rise + max_run;
                edge_from[edge][r + max_run] = static_cast<std::int16_t>(crosses ? column : no_crossing);
                edge_to[edge][r + max_run] = static_cast<std::int16_t>(crosses ? column : -no_crossing);
                edge_count[edge][r + max_run] = crosses;
            }
        }
    }
    for (int b = 0; b < 256; ++b) {
        std::uint64_t mask = 0;
        for (int c = 0; c < 8; ++c)
            if (b & (1 << c)) mask |= std::uint64_t{0xFF} << (8 * c);
        byte_mask[b] = mask;
    }
    tables_ready = true;
}

// The bits of columns from to to, either way round, in a box row starting
// at column left.
inline std::uint64_t span_bits(int from, int to, int left)
{
    const int a = (from < to ? from : to) - left;
    const int b = (from < to ? to : from) - left;
    return (std::uint64_t{2} << b) - (std::uint64_t{1} << a);
}

#endif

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

// A facet in the box of 8 x 8 pixels with every corner on the screen,
// drawn as fill_facet and outline_facet draw it, or false.
//
// Both draw only in the facet's shade, so the facet's pixels are the union
// of theirs in any order: a mask, then one masked 8-byte write per row.
// Its outline is four lines from the table, which the canvas's line routine
// drew itself; with both ends on the screen that routine's pixels depend on
// the runs alone.  Its fill is fill_facet's rows and crossings: a crossing
// there is trunc(fl(fl(p / rise) + x0)), p = run * (row - y0) exact; p / rise
// is a whole number, exact, or lies at least 1/|rise| >= 1/7 from one, far
// beyond what two roundings of numbers below 512 can move it, and it lies
// between the edge's end columns, both >= 0; so the crossing is x0 +
// floor(p / rise).  With the corners on the screen no clip of
// fill_facet or of the canvas takes effect.
#if defined(__SSE2__)
namespace {

// draw_small_facet with the corners as x0..x3 and y0..y3 in 16-bit lanes.
bool draw_small(const __m128i corner, const std::int16_t shade)
{
    // Each edge's far corner beside its near one.
    const __m128i next = _mm_shufflehi_epi16(_mm_shufflelo_epi16(corner, _MM_SHUFFLE(0, 3, 2, 1)), _MM_SHUFFLE(0, 3, 2, 1));
    // The box: every lane of x the smallest x, of y the smallest y.
    const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(corner, _MM_SHUFFLE(1, 0, 3, 2)), _MM_SHUFFLE(1, 0, 3, 2));
    __m128i smallest = _mm_min_epi16(corner, swapped), largest = _mm_max_epi16(corner, swapped);
    smallest = _mm_min_epi16(smallest, _mm_shufflehi_epi16(_mm_shufflelo_epi16(smallest, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
    largest = _mm_max_epi16(largest, _mm_shufflehi_epi16(_mm_shufflelo_epi16(largest, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
    const int min_x = static_cast<std::int16_t>(_mm_extract_epi16(smallest, 0));
    const int min_y = static_cast<std::int16_t>(_mm_extract_epi16(smallest, 4));
    const int max_x = static_cast<std::int16_t>(_mm_extract_epi16(largest, 0));
    const int max_y = static_cast<std::int16_t>(_mm_extract_epi16(largest, 4));
    const int limit_x = max_pixel_x < pc::screen_width - 1 ? max_pixel_x : pc::screen_width - 1;
    const int limit_y = max_pixel_y < pc::screen_height - 1 ? max_pixel_y : pc::screen_height - 1;
    if ((min_x < 0) | (min_y < 0) | (max_x > limit_x) | (max_y > limit_y) | (max_x - min_x > max_run) |
        (max_y - min_y > max_run))
        return false;
    if (!tables_ready) prepare_tables();
    // The box's top-left corner, moved in from the right and bottom edges
    // so that its 8 rows of 8 bytes stay on the screen; every pixel of the
    // facet is within 7 of it either way.
    const int left = min_x < pc::screen_width - box_size ? min_x : pc::screen_width - box_size;
    const int top = min_y < pc::screen_height - box_size ? min_y : pc::screen_height - box_size;

    // Per edge e (lane e): its tables' index from its runs, where its line
    // goes in the mask, the row of the box's first fill row below its near
    // corner, and its near corner's column in the box.
    const __m128i origin = _mm_set_epi16(static_cast<std::int16_t>(top), static_cast<std::int16_t>(top),
                                         static_cast<std::int16_t>(top), static_cast<std::int16_t>(top),
                                         static_cast<std::int16_t>(left), static_cast<std::int16_t>(left),
                                         static_cast<std::int16_t>(left), static_cast<std::int16_t>(left));
    const __m128i runs7 = _mm_add_epi16(_mm_sub_epi16(next, corner), _mm_set1_epi16(max_run));
    const __m128i index = _mm_add_epi16(_mm_mullo_epi16(runs7, _mm_set1_epi16(runs)), _mm_srli_si128(runs7, 8));
    const __m128i line_corner = _mm_sub_epi16(_mm_min_epi16(corner, next), origin);
    const __m128i line_shift = _mm_add_epi16(_mm_slli_epi16(_mm_srli_si128(line_corner, 8), 3), line_corner);
    const __m128i below = _mm_srli_si128(_mm_sub_epi16(_mm_set1_epi16(static_cast<std::int16_t>(min_y + 1 + max_run)), corner), 8);
    const __m128i base = _mm_sub_epi16(corner, origin);
    alignas(16) std::int16_t lanes[4][8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), _mm_unpacklo_epi64(index, line_shift));
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), _mm_unpacklo_epi64(below, base));

    std::uint64_t mask = 0;
    // The fill of fill_facet's rows below the top corner, eight rows side
    // by side in 16-bit lanes (the eighth, and any below the bottom corner,
    // crossed by no edge): each edge's crossings from its table, then each
    // row's smallest and largest crossing and how many there are.  A row
    // that two edges cross has one span, from the smaller crossing to the
    // larger, whichever edge comes first: what a row of most facets has,
    // or none.  Any other count (a facet that folds over) takes the rows
    // again below, pairing crossings in edge order as fill_facet does.
    __m128i from = _mm_set1_epi16(no_crossing), to = _mm_set1_epi16(-no_crossing);
    __m128i count = _mm_setzero_si128();
    for (int e = 0; e < 4; ++e) {
        const int edge = lanes[0][e];
        mask |= line_bits[edge] << lanes[0][4 + e];
        const int row = lanes[1][e];
        const __m128i column = _mm_set1_epi16(lanes[1][4 + e]);
        from = _mm_min_epi16(from, _mm_add_epi16(column, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&edge_from[edge][row]))));
        to = _mm_max_epi16(to, _mm_add_epi16(column, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&edge_to[edge][row]))));
        count = _mm_add_epi16(count, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&edge_count[edge][row])));
    }
    const __m128i usual = _mm_or_si128(_mm_cmpeq_epi16(count, _mm_setzero_si128()), _mm_cmpeq_epi16(count, _mm_set1_epi16(2)));
    std::uint64_t fill = 0;
    if (_mm_movemask_epi8(usual) == 0xFFFF) {
        // Bytes from0..7 then to0..7, each spread over a row of 8 bytes, and
        // a row's columns from..to lit.
        const __m128i ends = _mm_packs_epi16(from, to);
        const __m128i from_2 = _mm_unpacklo_epi8(ends, ends), to_2 = _mm_unpackhi_epi8(ends, ends);
        const __m128i from_4[2] = {_mm_unpacklo_epi16(from_2, from_2), _mm_unpackhi_epi16(from_2, from_2)};
        const __m128i to_4[2] = {_mm_unpacklo_epi16(to_2, to_2), _mm_unpackhi_epi16(to_2, to_2)};
        const __m128i columns = _mm_set_epi8(7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0);
        std::uint64_t rows = 0;
        for (int half = 0; half < 2; ++half) {
            const __m128i row_from[2] = {_mm_unpacklo_epi32(from_4[half], from_4[half]), _mm_unpackhi_epi32(from_4[half], from_4[half])};
            const __m128i row_to[2] = {_mm_unpacklo_epi32(to_4[half], to_4[half]), _mm_unpackhi_epi32(to_4[half], to_4[half])};
            for (int pair = 0; pair < 2; ++pair) {
                const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(row_from[pair], columns), _mm_cmpgt_epi8(columns, row_to[pair]));
                rows |= static_cast<std::uint64_t>(~_mm_movemask_epi8(outside) & 0xFFFF) << (32 * half + 16 * pair);
            }
        }
        const int shift = 8 * (min_y + 1 - top);
        fill = shift < 64 ? rows << shift : 0;
    } else {
        alignas(16) std::int16_t xy[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(xy), corner);
        const std::int16_t* cx = xy;
        const std::int16_t* cy = xy + 4;
        for (int row = min_y + 1; row <= max_y; ++row) {
            int crossing[4];
            int crossings = 0;
            for (int e = 0; e < 4; ++e) {
                const int f = (e + 1) & 3;
                const int run = cx[f] - cx[e], rise = cy[f] - cy[e];
                const int low = cy[e] < cy[f] ? cy[e] : cy[f], high = cy[e] < cy[f] ? cy[f] : cy[e];
                crossing[crossings] = cx[e] + floor_quotient[run * (row - cy[e]) + max_product][rise + max_run];
                crossings += (low < row) & (row <= high);
            }
            std::uint64_t bits = 0;
            if (crossings >= 2) bits = span_bits(crossing[0], crossing[1], left);
            if (crossings >= 4) bits |= span_bits(crossing[2], crossing[3], left);
            fill |= bits << (8 * (row - top));
        }
    }
    mask |= fill;

    // The facet's rows, 8 bytes each, with the mask's bytes in its shade.
    const std::uint64_t colour = std::uint64_t{0x0101010101010101} * static_cast<std::uint8_t>(shade);
    std::uint8_t* at = screen_memory() + min_y * pc::screen_width + left;
    mask >>= 8 * (min_y - top);
    for (int row = min_y; row <= max_y; ++row, at += pc::screen_width, mask >>= 8) {
        const std::uint64_t row_mask = byte_mask[mask & 0xFF];
        std::uint64_t bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        bytes = (bytes & ~row_mask) | (colour & row_mask);
        std::memcpy(at, &bytes, sizeof bytes);
    }
    return true;
}

// Grid point k's corners for its cell: (x, y) of k and k + 1 as one load,
// of k + y_divisions and the one after as another, rearranged as x0..x3,
// y0..y3.
inline __m128i cell_corners(int k, int y_divisions)
{
    const __m128i near = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(point_xy + 2 * k));
    const __m128i far = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(point_xy + 2 * (k + y_divisions)));
    // x0 y0 x1 y1 x3 y3 x2 y2, then x0 x1 y0 y1 x2 x3 y2 y3.
    const __m128i paired = _mm_unpacklo_epi32(near, far);
    const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(paired, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(1, 3, 0, 2));
    return _mm_shuffle_epi32(halves, _MM_SHUFFLE(3, 1, 2, 0));
}

} // namespace
#endif

bool draw_small_facet()
{
#if defined(__SSE2__)
    return draw_small(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(facet.corner_x)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(facet.corner_y))),
                      facet.shade);
#else
    return false;
#endif
}

void draw_facets()
{
    const int n = grid_points();
    const int x_divisions = plot_setup.x_divisions;
    const int y_divisions = plot_setup.y_divisions;
    grid_to_pixels();
    shade_cells();
    int last = -1;
    for (int m = 0; m < n; ++m) {
        const int i = surface_grid.sort_i[m];
        if (i >= x_divisions - 1) continue;
        const int j = surface_grid.sort_j[m];
        if (j >= y_divisions - 1) continue;
        const int k = i * y_divisions + j;
        last = k;
#if defined(__SSE2__)
        const __m128i corners = cell_corners(k, y_divisions);
        if (draw_small(corners, cell_shade[k])) continue;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(facet.corner_x), corners);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(facet.corner_y), _mm_srli_si128(corners, 8));
#else
        const int corner_cell[4] = {k, k + y_divisions, k + y_divisions + 1, k + 1};
        for (int c = 0; c < 4; ++c) {
            facet.corner_x[c] = point_xy[2 * corner_cell[c]];
            facet.corner_y[c] = point_xy[2 * corner_cell[c] + 1];
        }
#endif
        facet.shade = cell_shade[k];
        fill_facet();
        outline_facet();
    }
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
