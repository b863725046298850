// Facets within a box of 8 x 8 pixels with every corner on the screen,
// which make nearly all of a view: each drawn in one go as a mask of its
// pixels, built from tables of its four edges made once.
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "plot3d/facets.h"
#include "plot3d/lanes.h"
#include "plot3d/plot_state.h"
#include "plot3d/services.h"

namespace {

// Cell k's corners from point_xy.
void cell_corners(int k, int (&x)[4], int (&y)[4])
{
    const int y_divisions = plot_setup.y_divisions;
    const int corner_point[4] = {k, k + y_divisions, k + y_divisions + 1, k + 1};
    for (int c = 0; c < 4; ++c) {
        x[c] = point_xy[2 * corner_point[c]];
        y[c] = point_xy[2 * corner_point[c] + 1];
    }
}

} // namespace

#if defined(__SSE2__)
namespace {

// A small facet's corners lie within 8 columns and 8 rows.  Its mask is
// eight 16-bit lanes, one a row from the box's top row, bit c of a lane
// for column c from the box's left column, which is a multiple of 8.
constexpr int box_size = 8;
constexpr int box_width = 16;
constexpr int max_run = box_size - 1;
constexpr int runs = 2 * max_run + 1;

// An edge's masks, by its runs from its first corner to its second (-7..7
// columns and rows), in the frame of its own bounding box: row 0 its upper
// end's row, column 0 its left end's column.
//   right: on each row the edge crosses, the columns from its crossing to
//     15, the last of the box;
//   outline: the pixels of its line and its crossings.
// Each comes after eight lanes of zeros, so that a load from 2 dy bytes
// before it gives its rows dy rows lower, with zeros above.
struct EdgeMasks {
    std::uint16_t zeros_before_right[8];
    std::uint16_t right[8];
    std::uint16_t zeros_before_outline[8];
    std::uint16_t outline[8];
};
// One more, of zeros, so that four rows read from past the last one's
// outline stay in the table (see draw_tall).
alignas(16) EdgeMasks edge_masks[runs * runs + 1];
// span_bytes[a][b]: 0xFF in bytes a..b of a box row, none when a > b.
alignas(16) std::uint8_t span_bytes[box_width][box_width][box_width];
bool tables_ready = false;

// floor(p / q) for q != 0.
int floor_divide(int p, int q)
{
    const int quotient = p / q;
    return p % q != 0 && (p < 0) != (q < 0) ? quotient - 1 : quotient;
}

void prepare_tables()
{
    for (int run = -max_run; run <= max_run; ++run) {
        for (int rise = -max_run; rise <= max_run; ++rise) {
            EdgeMasks& masks = edge_masks[(run + max_run) * runs + rise + max_run];
            masks = {};
            const std::uint64_t line = line_pixels(run, rise);
            // The first corner's place in the edge's frame.
            const int first_x = run < 0 ? -run : 0;
            const int first_y = rise < 0 ? -rise : 0;
            const int height = rise < 0 ? -rise : rise;
            for (int r = 0; r < box_size; ++r) {
                std::uint16_t outline = static_cast<std::uint16_t>((line >> (8 * r)) & 0xFF);
                // fill_facet's row test, low < row <= high, in this frame;
                // its crossing there is x0 + floor(run (row - y0) / rise)
                // (see draw_small).
                if (0 < r && r <= height) {
                    const int column = first_x + floor_divide(run * (r - first_y), rise);
                    masks.right[r] = static_cast<std::uint16_t>(0xFFFF << column);
                    outline = static_cast<std::uint16_t>(outline | 1 << column);
                }
                masks.outline[r] = outline;
            }
        }
    }
    for (int a = 0; a < box_width; ++a)
        for (int b = 0; b < box_width; ++b)
            for (int c = 0; c < box_width; ++c) span_bytes[a][b][c] = a <= c && c <= b ? 0xFF : 0;
    tables_ready = true;
}

// A row of the box at, 16 bytes, with the bytes that lit selects in colour.
inline void write_box_row(std::uint8_t* at, __m128i lit, __m128i colour)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_andnot_si128(lit, bytes), _mm_and_si128(lit, colour)));
}


// What drawing a small facet needs, worked out for every cell of a view
// before any is drawn, so that the drawing in painting order only loads
// masks and writes rows.  Eight 16-bit fields, so that eight cells are
// described side by side and stored with one transpose.
//   mask_at[e]: where edge e's right mask starts in edge_masks, in bytes,
//     moved back 2 dy bytes to bring its rows dy rows down to its place in
//     the box (its outline mask is 32 bytes on);
//   across: how far edge e's masks move right, in bits 4 e..4 e + 3;
//   start: the box's first byte on the screen;
//   last_row: the box's row of the facet's last;
//   small: all ones when the facet is drawn this way, else 0.
struct SmallCell {
    std::uint16_t mask_at[4];
    std::uint16_t across;
    std::uint16_t start;
    std::uint16_t last_row;
    std::uint16_t small;
};
static_assert(sizeof(SmallCell) == 16);

constexpr int cell_capacity = 8192;
alignas(16) SmallCell small_cells[cell_capacity];

inline int screen_limit_x() { return max_pixel_x < pc::screen_width - 1 ? max_pixel_x : pc::screen_width - 1; }
inline int screen_limit_y() { return max_pixel_y < pc::screen_height - 1 ? max_pixel_y : pc::screen_height - 1; }

// Whether the rises of a facet's edges alternate in sign (see
// draw_described).
bool folds(const int (&y)[4])
{
    int rise[4];
    for (int e = 0; e < 4; ++e) rise[e] = y[(e + 1) % 4] - y[e];
    return (rise[0] < 0 && rise[1] > 0 && rise[2] < 0 && rise[3] > 0) || (rise[0] > 0 && rise[1] < 0 && rise[2] > 0 && rise[3] < 0);
}

// The box's left column for a facet whose leftmost is min_x.
int box_left(int min_x) { return (min_x & ~7) < pc::screen_width - box_width ? (min_x & ~7) : pc::screen_width - box_width; }

// The columns and rows that a facet's corners span.
struct CornerBounds {
    int min_x, max_x, min_y, max_y;
};

CornerBounds bounds_of(const int (&x)[4], const int (&y)[4])
{
    CornerBounds b{x[0], x[0], y[0], y[0]};
    for (int c = 1; c < 4; ++c) {
        b.min_x = x[c] < b.min_x ? x[c] : b.min_x;
        b.max_x = x[c] > b.max_x ? x[c] : b.max_x;
        b.min_y = y[c] < b.min_y ? y[c] : b.min_y;
        b.max_y = y[c] > b.max_y ? y[c] : b.max_y;
    }
    return b;
}

// Whether every corner is on the program's screen and within 8 columns.
bool narrow_on_screen(const CornerBounds& b)
{
    return b.min_x >= 0 && b.min_y >= 0 && b.max_x <= screen_limit_x() && b.max_y <= screen_limit_y() &&
           b.max_x - b.min_x <= max_run;
}

// The facet record's corners.
void facet_corners(int (&x)[4], int (&y)[4])
{
    for (int c = 0; c < 4; ++c) x[c] = facet.corner_x[c], y[c] = facet.corner_y[c];
}

// A facet with corners x[c], y[c], the plain way; the fields other than
// small are left 0 when it is not drawn this way.
//
// It is drawn this way when its corners lie in 8 columns and 8 rows, on the
// screen, and it does not fold (see draw_described).  The box's left
// column is a multiple of 8 and its 16 columns lie on the screen, its 8
// rows too; every pixel of the facet is in it.
SmallCell describe(const int (&x)[4], const int (&y)[4])
{
    const CornerBounds b = bounds_of(x, y);
    SmallCell cell{};
    if (!narrow_on_screen(b) || b.max_y - b.min_y > max_run || folds(y)) return cell;
    const int left = box_left(b.min_x);
    const int top = b.min_y < pc::screen_height - box_size ? b.min_y : pc::screen_height - box_size;
    for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        const int index = (x[f] - x[e] + max_run) * runs + y[f] - y[e] + max_run;
        const int down = (y[e] < y[f] ? y[e] : y[f]) - top;
        const int right = (x[e] < x[f] ? x[e] : x[f]) - left;
        cell.mask_at[e] = static_cast<std::uint16_t>(index * static_cast<int>(sizeof(EdgeMasks)) +
                                                     static_cast<int>(offsetof(EdgeMasks, right)) - 2 * down);
        cell.across = static_cast<std::uint16_t>(cell.across | right << (4 * e));
    }
    cell.start = static_cast<std::uint16_t>(top * pc::screen_width + left);
    cell.last_row = static_cast<std::uint16_t>(b.max_y - top);
    cell.small = 0xFFFF;
    return cell;
}

// Sixteen-bit lanes for describing cells side by side: eight in an SSE2
// register, sixteen in an AVX2 one, each operation the same on every lane
// (| and & are the compiler's own on either).  The unpacking works within
// 128-bit halves.
inline __m128i lane_min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
inline __m128i lane_max(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
inline __m128i below(__m128i a, __m128i b) { return _mm_cmplt_epi16(a, b); }
inline __m128i but_not(__m128i a, __m128i b) { return _mm_andnot_si128(b, a); }
inline __m128i plus(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i minus(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
inline __m128i times(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
inline __m128i shifted_left(__m128i a, int bits) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(bits)); }
inline __m128i unpack_low16(__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }
inline __m128i unpack_high16(__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); }
inline __m128i unpack_low32(__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }
inline __m128i unpack_high32(__m128i a, __m128i b) { return _mm_unpackhi_epi32(a, b); }
inline __m128i unpack_low64(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }
inline __m128i unpack_high64(__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); }
template <typename V>
V every_lane(int value);
template <>
inline __m128i every_lane<__m128i>(int value) { return _mm_set1_epi16(static_cast<std::int16_t>(value)); }

// Eight neighbouring grid points' columns and rows, from point_xy at p.
inline void load_points(const std::int16_t* p, __m128i& x, __m128i& y)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    x = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    y = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"))) inline __m256i lane_min(__m256i a, __m256i b) { return _mm256_min_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i lane_max(__m256i a, __m256i b) { return _mm256_max_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i below(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(b, a); }
__attribute__((target("avx2"))) inline __m256i but_not(__m256i a, __m256i b) { return _mm256_andnot_si256(b, a); }
__attribute__((target("avx2"))) inline __m256i plus(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i minus(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i times(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i shifted_left(__m256i a, int bits)
{
    return _mm256_sll_epi16(a, _mm_cvtsi32_si128(bits));
}
__attribute__((target("avx2"))) inline __m256i unpack_low16(__m256i a, __m256i b) { return _mm256_unpacklo_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_high16(__m256i a, __m256i b) { return _mm256_unpackhi_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_low32(__m256i a, __m256i b) { return _mm256_unpacklo_epi32(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_high32(__m256i a, __m256i b) { return _mm256_unpackhi_epi32(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_low64(__m256i a, __m256i b) { return _mm256_unpacklo_epi64(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_high64(__m256i a, __m256i b) { return _mm256_unpackhi_epi64(a, b); }
template <>
__attribute__((target("avx2"))) inline __m256i every_lane<__m256i>(int value)
{
    return _mm256_set1_epi16(static_cast<std::int16_t>(value));
}

// Sixteen neighbouring grid points, from point_xy at p.  The packing works
// within 128-bit halves, so the lanes hold points 0-3 and 8-11 in the low
// half and 4-7 and 12-15 in the high one; every field of the cells has the
// same order, and store_cells puts each cell in its place.
__attribute__((target("avx2"))) inline void load_points(const std::int16_t* p, __m256i& x, __m256i& y)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    x = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16), _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
    y = _mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16));
}

__attribute__((target("avx2"))) inline void store_cells(int k, const __m256i (&cells)[8])
{
    auto* to = reinterpret_cast<__m128i*>(small_cells + k);
    for (int c = 0; c < 8; ++c) {
        // Cell c of the low half is cell c or c + 4 of the sixteen; the
        // high half's is 4 on from it.
        const int first = c < 4 ? c : c + 4;
        _mm_storeu_si128(to + first, _mm256_castsi256_si128(cells[c]));
        _mm_storeu_si128(to + first + 4, _mm256_extracti128_si256(cells[c], 1));
    }
}
#endif

// Eight fields of eight cells into eight cells of eight fields: cell c of
// the lanes into out[c].  For each 128-bit half of the wider registers the
// same, the unpacking working within halves.
template <typename V>
void transpose_fields(const V (&field)[8], V (&out)[8])
{
    V pair[8], quad[8];
    for (int f = 0; f < 4; ++f) {
        pair[2 * f] = unpack_low16(field[2 * f], field[2 * f + 1]);
        pair[2 * f + 1] = unpack_high16(field[2 * f], field[2 * f + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        quad[4 * h] = unpack_low32(pair[4 * h], pair[4 * h + 2]);
        quad[4 * h + 1] = unpack_high32(pair[4 * h], pair[4 * h + 2]);
        quad[4 * h + 2] = unpack_low32(pair[4 * h + 1], pair[4 * h + 3]);
        quad[4 * h + 3] = unpack_high32(pair[4 * h + 1], pair[4 * h + 3]);
    }
    for (int c = 0; c < 4; ++c) {
        out[2 * c] = unpack_low64(quad[c], quad[4 + c]);
        out[2 * c + 1] = unpack_high64(quad[c], quad[4 + c]);
    }
}

inline void store_cells(int k, const __m128i (&cells)[8])
{
    auto* to = reinterpret_cast<__m128i*>(small_cells + k);
    for (int c = 0; c < 8; ++c) _mm_storeu_si128(to + c, cells[c]);
}

// Cells k.. of one column of cells, a register's worth, described as
// describe does, in 16-bit lanes.  Where the corners are far apart a
// difference may wrap, but a cell is small only if its corners are on the
// screen, and there no value wraps; the other fields of a cell that is not
// small are zeroed.
template <typename V>
void describe_side_by_side(int k, int y_divisions)
{
    V x[4], y[4];
    load_points(point_xy + 2 * k, x[0], y[0]);
    load_points(point_xy + 2 * (k + y_divisions), x[1], y[1]);
    load_points(point_xy + 2 * (k + y_divisions + 1), x[2], y[2]);
    load_points(point_xy + 2 * (k + 1), x[3], y[3]);
    const V min_x = lane_min(lane_min(x[0], x[1]), lane_min(x[2], x[3]));
    const V max_x = lane_max(lane_max(x[0], x[1]), lane_max(x[2], x[3]));
    const V min_y = lane_min(lane_min(y[0], y[1]), lane_min(y[2], y[3]));
    const V max_y = lane_max(lane_max(y[0], y[1]), lane_max(y[2], y[3]));
    const V zero = every_lane<V>(0), seven = every_lane<V>(max_run);
    V refused = below(min_x, zero) | below(min_y, zero);
    refused = refused | below(every_lane<V>(screen_limit_x()), max_x) | below(every_lane<V>(screen_limit_y()), max_y);
    refused = refused | below(seven, minus(max_x, min_x)) | below(seven, minus(max_y, min_y));
    V rise[4], up[4], down[4];
    for (int e = 0; e < 4; ++e) {
        rise[e] = minus(y[(e + 1) % 4], y[e]);
        up[e] = below(zero, rise[e]);
        down[e] = below(rise[e], zero);
    }
    const V folded = (down[0] & up[1] & down[2] & up[3]) | (up[0] & down[1] & up[2] & down[3]);
    const V small = but_not(every_lane<V>(-1), refused | folded);

    const V left = lane_min(every_lane<V>(~7) & min_x, every_lane<V>(pc::screen_width - box_width));
    const V top = lane_min(min_y, every_lane<V>(pc::screen_height - box_size));
    V field[8];
    V across = zero;
    for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        const V run = minus(x[f], x[e]);
        const V index = plus(times(plus(run, seven), every_lane<V>(runs)), plus(rise[e], seven));
        const V lower = minus(lane_min(y[e], y[f]), top);
        const V right = minus(lane_min(x[e], x[f]), left);
        field[e] = minus(plus(shifted_left(index, 6), every_lane<V>(offsetof(EdgeMasks, right))), shifted_left(lower, 1));
        across = across | shifted_left(right, 4 * e);
    }
    static_assert(sizeof(EdgeMasks) == 64);
    field[4] = across;
    field[5] = plus(times(top, every_lane<V>(pc::screen_width)), left);
    field[6] = minus(max_y, top);
    field[7] = small;
    for (int f = 0; f < 7; ++f) field[f] = field[f] & small;

    V cells[8];
    transpose_fields(field, cells);
    store_cells(k, cells);
}

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) void describe_sixteen(int k, int y_divisions)
{
    describe_side_by_side<__m256i>(k, y_divisions);
}
#endif

void describe_eight(int k, int y_divisions) { describe_side_by_side<__m128i>(k, y_divisions); }

// Rows of the box written in colour at the columns whose bits are set in
// the low `rows` of four 16-bit lanes: by byte-masked stores with AVX-512,
// which write only those bytes, else by a blend of 16 bytes a row.
template <bool masked>
inline void write_four_rows(std::uint8_t* at, __m128i bits, int rows, __m128i colour);

template <>
inline void write_four_rows<false>(std::uint8_t* at, __m128i bits, int rows, __m128i colour)
{
    // A row's lane is spread first over 4 bytes a byte, then 8, so that
    // byte c holds the byte of the lane with bit c % 8 for column c.  The
    // stores write all 16 bytes, as they were where no bit is set.
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i bytes = _mm_unpacklo_epi8(bits, bits);
    const __m128i first_two = _mm_unpacklo_epi16(bytes, bytes);
    const __m128i last_two = _mm_unpackhi_epi16(bytes, bytes);
    const __m128i spread[4] = {_mm_unpacklo_epi32(first_two, first_two), _mm_unpackhi_epi32(first_two, first_two),
                               _mm_unpacklo_epi32(last_two, last_two), _mm_unpackhi_epi32(last_two, last_two)};
    for (int row = 0; row < rows; ++row, at += pc::screen_width)
        write_box_row(at, _mm_cmpeq_epi8(_mm_and_si128(spread[row], bit), bit), colour);
}

#if defined(PLOT3D_MASKED_ROWS)
template <>
__attribute__((target("avx512bw,avx512vl"))) inline void write_four_rows<true>(std::uint8_t* at, __m128i bits, int rows,
                                                                               __m128i colour)
{
    alignas(16) std::uint16_t row_bits[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(row_bits), bits);
    for (int row = 0; row < rows; ++row, at += pc::screen_width) _mm_mask_storeu_epi8(at, row_bits[row], colour);
}
#endif

// A small facet drawn as fill_facet and outline_facet draw it.
//
// Both draw only in the facet's shade, so the facet's pixels are the union
// of theirs: one mask, then one masked write of 16 bytes a row.
//
// The outline is four lines from the table, which the canvas's line routine
// drew itself; with both ends on the screen that routine's pixels depend on
// the runs alone.
//
// The fill is fill_facet's rows and crossings.  A crossing there is
// trunc(fl(fl(p / rise) + x0)), p = run * (row - y0) exact: p / rise is a
// whole number, exact, or lies at least 1/|rise| >= 1/7 from one, far beyond
// what two roundings of numbers below 512 can move it, and it lies between
// the edge's end columns, both >= 0; so the crossing is x0 + floor(p / rise),
// the column of the edge's exact crossing, whichever corner it starts from.
// A row is crossed by an even number of edges (low < row <= high says the
// edge crosses the line half a row above, and a closed path crosses a line
// through no corner an even number of times), and by no more than two
// unless the four rises alternate in sign: only then can the path turn up
// and down more than once.  Such a folded facet goes the plain way.  On a
// row that edges a and b cross, at columns ca <= cb, right_a ^ right_b is
// columns ca..cb - 1, and with the crossings themselves that is the span
// fill_facet draws from ca to cb; on other rows every edge's right is 0.
// With the corners on the screen no clip of fill_facet or of the canvas
// takes effect.
template <bool masked>
inline void draw_described(const SmallCell& cell, std::int16_t shade)
{
    const auto* masks = reinterpret_cast<const std::uint8_t*>(edge_masks);
    __m128i crossed = _mm_setzero_si128(), outline = _mm_setzero_si128();
    for (int e = 0; e < 4; ++e) {
        const std::uint8_t* right = masks + cell.mask_at[e];
        const __m128i across = _mm_cvtsi32_si128((cell.across >> (4 * e)) & 15);
        crossed = _mm_xor_si128(crossed, _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right)), across));
        outline = _mm_or_si128(outline, _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right + 32)), across));
    }
    const __m128i mask = _mm_or_si128(crossed, outline);

    // The box's rows with the mask's bits in the facet's shade: the first
    // four always (the mask is 0 below the facet), and the other four when
    // the facet reaches them.
    const __m128i colour = _mm_set1_epi8(static_cast<char>(shade));
    std::uint8_t* at = screen_memory() + cell.start;
    write_four_rows<masked>(at, mask, 4, colour);
    if (cell.last_row >= 4) write_four_rows<masked>(at + 4 * pc::screen_width, _mm_unpackhi_epi64(mask, mask), 4, colour);
}

// 2^v in each lane, for v from 0 to 30: the single-precision number with
// exponent v, truncated.
inline __m128i powers_of_two(__m128i v)
{
    return _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(v, _mm_set1_epi32(127)), 23)));
}

// a where a lane of select is all ones, else b.
inline __m128i pick(__m128i select, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(select, a), _mm_andnot_si128(select, b)); }

// The pixels of a facet no wider than 8 columns but of any height, with its
// corners on the screen, unfolded: fill_facet's spans and outline_facet's
// lines, four rows at a time, each row as 16 bits from the box's left
// column.  Both draw in the facet's shade only, so their union is the
// facet's pixels.
//
// The fill: a crossing is x0 + floor(p / rise) with p = run * (row - y0),
// as for the small facets (|p| < 7 * 200, |rise| < 200).  In single
// precision p is exact, p / rise is rounded by less than 1.4e3 * 2^-24 <
// 1e-4, and adding x0 (below 512) rounds by less than 2^-15; a quotient
// that is not whole lies at least 1/|rise| > 5e-3 from a whole number, and
// a whole one is exact, so the truncation of the sum, which is >= 0, is the
// crossing.  Without a fold each row between the top and bottom corner is
// crossed by two edges, and the span runs from the smaller crossing to the
// larger.
//
// The outline: an edge that rises or falls 7 rows or fewer is a line of
// the small facets' table (its outline mask, whose crossing bits are ends
// of the fill's spans).  A longer one has dy > dx, and the canvas's line
// routine steps it one row at a time: s steps from its first corner its
// error term, starting at h = dy / 2, has gone below 0 m times and been
// put back by dy each time, which keeps it in 0 .. dy - 1; so m is the
// least that keeps h - s dx + m dy >= 0, m = ceil((s dx - h) / dy) =
// floor(N / dy) with N = s dx - h + dy - 1, which is >= 0 and below 1,600;
// the pixel is m columns on from x0 towards the other corner.  N / dy is
// found in single precision as the crossings are, with the same margins.
template <bool masked>
void draw_tall(const int (&x)[4], const int (&y)[4], int min_y, int max_y, int left)
{
    __m128 x0[4], y0[4], run[4], rise[4], low[4], high[4];
    // The long edges: their steps towards the other corner's column, dx,
    // dy, and N at s = 0.
    __m128 toward[4], dx[4], dy[4], n_start[4];
    int long_edges[4], long_count = 0;
    // The short ones: their outline masks, top rows and columns from the
    // box's left.
    const std::uint16_t* short_outline[4];
    int short_top[4], short_shift[4], short_count = 0;
    for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        const int run_e = x[f] - x[e], rise_e = y[f] - y[e];
        const int upper = y[e] < y[f] ? y[e] : y[f];
        x0[e] = _mm_set1_ps(static_cast<float>(x[e]));
        y0[e] = _mm_set1_ps(static_cast<float>(y[e]));
        run[e] = _mm_set1_ps(static_cast<float>(run_e));
        rise[e] = _mm_set1_ps(static_cast<float>(rise_e));
        low[e] = _mm_set1_ps(static_cast<float>(upper));
        high[e] = _mm_set1_ps(static_cast<float>(y[e] < y[f] ? y[f] : y[e]));
        const int height = rise_e < 0 ? -rise_e : rise_e;
        if (height <= max_run) {
            short_outline[short_count] = edge_masks[(run_e + max_run) * runs + rise_e + max_run].outline;
            short_top[short_count] = upper;
            short_shift[short_count++] = (x[e] < x[f] ? x[e] : x[f]) - left;
            continue;
        }
        toward[long_count] = _mm_set1_ps(run_e < 0 ? -1.0f : 1.0f);
        dx[long_count] = _mm_set1_ps(static_cast<float>(run_e < 0 ? -run_e : run_e));
        dy[long_count] = _mm_set1_ps(static_cast<float>(height));
        n_start[long_count] = _mm_set1_ps(static_cast<float>(height - 1 - height / 2));
        long_edges[long_count++] = e;
    }
    // Far beyond any column, and still an int when truncated.
    const __m128 none_from = _mm_set1_ps(1000.0f), none_to = _mm_set1_ps(-1000.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128i colour = _mm_set1_epi8(static_cast<char>(facet.shade));
    const __m128i origin = _mm_set1_epi32(left);
    // Column 16 is past the box: its bit is dropped when the rows are
    // packed into 16 bits.
    const __m128i past_box = _mm_set1_epi32(16), before_box = _mm_set1_epi32(-1), one = _mm_set1_epi32(1);
    std::uint8_t* screen = screen_memory();
    for (int first = min_y; first <= max_y; first += 4) {
        const __m128 row = _mm_add_ps(_mm_set1_ps(static_cast<float>(first)), _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f));
        __m128 from = none_from, to = none_to;
        for (int e = 0; e < 4; ++e) {
            // A rise of 0 crosses no row; its quotient, inf or NaN, is not kept.
            const __m128 crossing = _mm_add_ps(x0[e], _mm_div_ps(_mm_mul_ps(run[e], _mm_sub_ps(row, y0[e])), rise[e]));
            const __m128 crosses = _mm_and_ps(_mm_cmplt_ps(low[e], row), _mm_cmple_ps(row, high[e]));
            from = _mm_min_ps(from, _mm_or_ps(_mm_and_ps(crosses, crossing), _mm_andnot_ps(crosses, none_from)));
            to = _mm_max_ps(to, _mm_or_ps(_mm_and_ps(crosses, crossing), _mm_andnot_ps(crosses, none_to)));
        }
        // The span's columns from..to as bits 2^(to + 1) - 2^from; a row
        // that no edge crosses has from past the box and to before it.
        __m128i span_from = _mm_sub_epi32(_mm_cvttps_epi32(from), origin);
        __m128i span_to = _mm_sub_epi32(_mm_cvttps_epi32(to), origin);
        span_from = pick(_mm_cmpgt_epi32(span_from, past_box), past_box, span_from);
        span_to = pick(_mm_cmplt_epi32(span_to, before_box), before_box, span_to);
        const __m128i past_to = _mm_add_epi32(span_to, one);
        __m128i bits = _mm_and_si128(_mm_cmpgt_epi32(past_to, span_from),
                                     _mm_sub_epi32(powers_of_two(past_to), powers_of_two(span_from)));
        for (int l = 0; l < long_count; ++l) {
            const int e = long_edges[l];
            const __m128 steps = _mm_andnot_ps(sign, _mm_sub_ps(row, y0[e]));
            const __m128 m = _mm_div_ps(_mm_add_ps(_mm_mul_ps(steps, dx[l]), n_start[l]), dy[l]);
            const __m128i column = _mm_sub_epi32(
                _mm_cvttps_epi32(_mm_add_ps(x0[e], _mm_mul_ps(toward[l], _mm_cvtepi32_ps(_mm_cvttps_epi32(m))))), origin);
            const __m128i on_edge = _mm_castps_si128(_mm_and_ps(_mm_cmple_ps(low[e], row), _mm_cmple_ps(row, high[e])));
            bits = _mm_or_si128(bits, powers_of_two(pick(on_edge, column, past_box)));
        }
        for (int t = 0; t < short_count; ++t) {
            // The four rows from the edge's row first - top, which may lie
            // before its first (the zeros before the mask) or past its last
            // (the zeros that begin the next edge's masks, or the table's
            // last entry of zeros).
            const int line_row = first - short_top[t];
            if (line_row < -3 || line_row >= box_size) continue;
            const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(short_outline[t] + line_row));
            bits = _mm_or_si128(bits, _mm_sll_epi32(_mm_unpacklo_epi16(four, _mm_setzero_si128()), _mm_cvtsi32_si128(short_shift[t])));
        }
        // Each row's low 16 bits, sign-extended so that the packing keeps
        // them.
        const __m128i row_bits = _mm_srai_epi32(_mm_slli_epi32(bits, 16), 16);
        const int rows = max_y - first < 3 ? max_y - first + 1 : 4;
        write_four_rows<masked>(screen + first * pc::screen_width + left, _mm_packs_epi32(row_bits, row_bits), rows, colour);
    }
}

} // namespace
#endif

#if defined(__SSE2__)
namespace {

// draw_tall for the facet record, when it is no wider than 8 columns, has
// its corners on the screen and does not fold.
template <bool masked>
bool draw_narrow_with()
{
    int x[4], y[4];
    facet_corners(x, y);
    const CornerBounds b = bounds_of(x, y);
    if (!narrow_on_screen(b) || folds(y)) return false;
    if (!tables_ready) prepare_tables();
    draw_tall<masked>(x, y, b.min_y, b.max_y, box_left(b.min_x));
    mark_screen_changed();
    return true;
}

#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"), flatten)) bool draw_narrow_masked() { return draw_narrow_with<true>(); }
#endif

} // namespace
#endif

bool draw_narrow_facet()
{
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return draw_narrow_masked();
#endif
#if defined(__SSE2__)
    return draw_narrow_with<false>();
#else
    return false;
#endif
}

void describe_small_cells()
{
#if defined(__SSE2__)
    if (!tables_ready) prepare_tables();
    const int y_divisions = plot_setup.y_divisions;
    // Eight cells read nine points of a column and of the next, so a
    // column of at least eight cells is described eight at a time, its last
    // eight overlapping those before when they do not come out even; with
    // AVX2 a column of at least sixteen, sixteen at a time in the same way.
    const int cells = y_divisions - 1;
    for (int i = 0; i + 1 < plot_setup.x_divisions; ++i) {
        const int column = i * y_divisions;
        if (cells < 8) {
            for (int j = 0; j < cells; ++j) {
                int x[4], y[4];
                cell_corners(column + j, x, y);
                small_cells[column + j] = describe(x, y);
            }
            continue;
        }
#if defined(PLOT3D_WIDE_LANES)
        if (cells >= 16 && use_wide_lanes()) {
            for (int j = 0; j + 16 <= cells; j += 16) describe_sixteen(column + j, y_divisions);
            if (cells % 16 != 0) describe_sixteen(column + cells - 16, y_divisions);
            continue;
        }
#endif
        for (int j = 0; j + 8 <= cells; j += 8) describe_eight(column + j, y_divisions);
        if (cells % 8 != 0) describe_eight(column + cells - 8, y_divisions);
    }
#endif
}

#if defined(PLOT3D_MASKED_ROWS)
namespace {
__attribute__((target("avx512bw,avx512vl"), flatten)) void draw_described_masked(const SmallCell& cell, std::int16_t shade)
{
    draw_described<true>(cell, shade);
}
} // namespace
#endif

bool draw_small_facet()
{
#if defined(__SSE2__)
    int x[4], y[4];
    facet_corners(x, y);
    const SmallCell cell = describe(x, y);
    if (!cell.small) return false;
    if (!tables_ready) prepare_tables();
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) {
        draw_described_masked(cell, facet.shade);
        return true;
    }
#endif
    draw_described<false>(cell, facet.shade);
    return true;
#else
    return false;
#endif
}

namespace {

template <bool masked>
inline bool draw_cell_if_small(int k)
{
#if defined(__SSE2__)
    const SmallCell& cell = small_cells[k];
    if (cell.small) {
        draw_described<masked>(cell, cell_shade[k]);
        return true;
    }
#endif
    int x[4], y[4];
    cell_corners(k, x, y);
    for (int c = 0; c < 4; ++c) {
        facet.corner_x[c] = static_cast<std::int16_t>(x[c]);
        facet.corner_y[c] = static_cast<std::int16_t>(y[c]);
    }
    return false;
}

template <bool masked>
int paint_cells_with()
{
    const int n = grid_points();
    const int x_divisions = plot_setup.x_divisions;
    const int y_divisions = plot_setup.y_divisions;
    int last = -1;
    for (int m = 0; m < n; ++m) {
        const int i = surface_grid.sort_i[m];
        if (i >= x_divisions - 1) continue;
        const int j = surface_grid.sort_j[m];
        if (j >= y_divisions - 1) continue;
        const int k = i * y_divisions + j;
        last = k;
        if (draw_cell_if_small<masked>(k)) continue;
        facet.shade = cell_shade[k];
#if defined(__SSE2__)
        if (draw_narrow_with<masked>()) continue;
#endif
        fill_facet();
        outline_facet();
    }
    return last;
}

#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"), flatten)) bool draw_cell_masked(int k) { return draw_cell_if_small<true>(k); }

__attribute__((target("avx512bw,avx512vl"), flatten)) int paint_cells_masked() { return paint_cells_with<true>(); }
#endif

} // namespace

bool draw_small_cell(int k)
{
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return draw_cell_masked(k);
#endif
    return draw_cell_if_small<false>(k);
}

int paint_cells()
{
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return paint_cells_masked();
#endif
    return paint_cells_with<false>();
}
