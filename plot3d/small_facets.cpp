// Facets within a box of 8 x 8 pixels with every corner on the screen,
// which make nearly all of a view: each drawn in one go as a mask of its
// pixels, from tables made once.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plot3d/facets.h"
#include "plot3d/plot_state.h"
#include "plot3d/services.h"

#if defined(__SSE2__)
namespace {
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

} // namespace
#endif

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

bool draw_small_cell(int k)
{
    const int y_divisions = plot_setup.y_divisions;
#if defined(__SSE2__)
    const __m128i corners = cell_corners(k, y_divisions);
    if (draw_small(corners, cell_shade[k])) return true;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(facet.corner_x), corners);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(facet.corner_y), _mm_srli_si128(corners, 8));
#else
    const int corner_cell[4] = {k, k + y_divisions, k + y_divisions + 1, k + 1};
    for (int c = 0; c < 4; ++c) {
        facet.corner_x[c] = point_xy[2 * corner_cell[c]];
        facet.corner_y[c] = point_xy[2 * corner_cell[c] + 1];
    }
#endif
    return false;
}
