// The last phase of a view the fast way: every point's pixel and every
// cell's shade first, then the cells in painting order.  A facet within a
// box of 8 x 8 pixels with every corner on the screen, which make nearly
// all of a view, is drawn in one go as a mask of its pixels from the edge
// tables (edge_masks.h) and its description (small_cells.h); one no wider
// than 8 columns, four rows at a time; one within 30 columns, four or eight
// rows at a time as 32-bit masks, with AVX2 and AVX-512 from tables of its
// edges' rows where they rise or fall 15 rows or fewer; a segment one
// pixel a row and its line; every other fills its rows in integers.
// docs/fast-paths.md lists each step beside its plain oracle.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "plot3d/facets.h"
#include "plot3d/lanes.h"
#include "plot3d/plot_state.h"
#include "plot3d/services.h"
#include "plot3d/small_cells.h"

#if defined(__SSE2__)
namespace {

// A row of the box at, 16 bytes, with the bytes that lit selects in colour.
inline void write_box_row(std::uint8_t* at, __m128i lit, __m128i colour)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_andnot_si128(lit, bytes), _mm_and_si128(lit, colour)));
}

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
    // The four rows' 16-bit masks as one 64-bit mask, each row's shifted
    // down to it (the shift's count is an immediate).
    const __mmask64 four = _cvtu64_mask64(static_cast<std::uint64_t>(_mm_cvtsi128_si64(bits)));
    _mm_mask_storeu_epi8(at, static_cast<__mmask16>(_cvtmask64_u64(four)), colour);
    if (rows > 1)
        _mm_mask_storeu_epi8(at + pc::screen_width, static_cast<__mmask16>(_cvtmask64_u64(_kshiftri_mask64(four, 16))), colour);
    if (rows > 2)
        _mm_mask_storeu_epi8(at + 2 * pc::screen_width, static_cast<__mmask16>(_cvtmask64_u64(_kshiftri_mask64(four, 32))), colour);
    if (rows > 3)
        _mm_mask_storeu_epi8(at + 3 * pc::screen_width, static_cast<__mmask16>(_cvtmask64_u64(_kshiftri_mask64(four, 48))), colour);
}
#endif

#if defined(PLOT3D_WIDE_LANES)
// Rows r and r + 1 of the box, from a mask of eight 16-bit rows in both
// halves of both_halves, blended in one 32-byte register: vpshufb spreads
// each row's two bytes over its 16 (byte c the one with column c's bit, at
// c % 8), and vpblendvb takes the colour where that bit is set.  The bytes
// of the box that no bit selects are written back as they were, as
// write_four_rows<false> writes them.
__attribute__((target("avx2"))) inline void write_row_pair(std::uint8_t* at, __m256i both_halves, int r, __m256i colours)
{
    const char low = static_cast<char>(2 * r), high = static_cast<char>(2 * r + 1);
    const char next_low = static_cast<char>(2 * r + 2), next_high = static_cast<char>(2 * r + 3);
    const __m256i byte_of_column =
        _mm256_setr_epi8(low, low, low, low, low, low, low, low, high, high, high, high, high, high, high, high, next_low,
                         next_low, next_low, next_low, next_low, next_low, next_low, next_low, next_high, next_high,
                         next_high, next_high, next_high, next_high, next_high, next_high);
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const __m256i spread = _mm256_shuffle_epi8(both_halves, byte_of_column);
    const __m256i lit = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    std::uint8_t* const first = at + r * pc::screen_width;
    std::uint8_t* const second = first + pc::screen_width;
    const __m128i first_row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(first_row),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
    const __m256i written = _mm256_blendv_epi8(bytes, colours, lit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(written));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm256_extracti128_si256(written, 1));
}

// The box's eight rows from mask, two at a time, the last four only when
// the facet reaches them.
__attribute__((target("avx2"))) inline void write_box_in_pairs(std::uint8_t* at, __m128i mask, bool all_eight, __m128i colour)
{
    const __m256i both_halves = _mm256_broadcastsi128_si256(mask);
    const __m256i colours = _mm256_broadcastsi128_si256(colour);
    write_row_pair(at, both_halves, 0, colours);
    write_row_pair(at, both_halves, 2, colours);
    if (!all_eight) return;
    write_row_pair(at, both_halves, 4, colours);
    write_row_pair(at, both_halves, 6, colours);
}
#endif

// A small facet's mask (see draw_described): each edge's right and
// outline masks moved across, the right ones' exclusive or with the
// outlines' or.
inline __m128i described_mask(const std::uint8_t* masks, const SmallCell& cell)
{
    __m128i crossed = _mm_setzero_si128(), outline = _mm_setzero_si128();
    // Edge e's count in the low 64 bits, where the shifts take it from.
    const __m128i all_across = _mm_cvtsi32_si128(cell.across), nibble = _mm_cvtsi32_si128(15);
    for (int e = 0; e < 4; ++e) {
        const std::uint8_t* right = masks + cell.mask_at[e];
        const __m128i across = _mm_and_si128(_mm_srli_epi64(all_across, 4 * e), nibble);
        crossed = _mm_xor_si128(crossed, _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right)), across));
        outline = _mm_or_si128(outline, _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right + 32)), across));
    }
    return _mm_or_si128(crossed, outline);
}

#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"))) inline __m256i edge_pair(const std::uint8_t* first, const std::uint8_t* second)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

// The same with AVX-512's shifts of each 16-bit lane by its own count: two
// edges side by side in each 32-byte register, the halves put together at
// the end.  The same masks moved by the same counts, combined by the same
// operations, which do not care in what order.
__attribute__((target("avx512bw,avx512vl"))) inline __m128i described_mask_in_pairs(const std::uint8_t* masks,
                                                                                    const SmallCell& cell)
{
    auto pair = [&](int e, int offset) { return edge_pair(masks + cell.mask_at[e] + offset, masks + cell.mask_at[e + 1] + offset); };
    // Edge e's count, bits 4 e .. 4 e + 3 of across, in every lane of its half.
    const __m256i across = _mm256_set1_epi16(static_cast<short>(cell.across));
    const __m256i nibble = _mm256_set1_epi16(15);
    const __m256i across_01 = _mm256_and_si256(_mm256_srlv_epi16(across, _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4)), nibble);
    const __m256i across_23 = _mm256_and_si256(_mm256_srlv_epi16(across, _mm256_setr_epi16(8, 8, 8, 8, 8, 8, 8, 8, 12, 12, 12, 12, 12, 12, 12, 12)), nibble);
    const __m256i crossed = _mm256_xor_si256(_mm256_sllv_epi16(pair(0, 0), across_01), _mm256_sllv_epi16(pair(2, 0), across_23));
    const __m256i outline = _mm256_or_si256(_mm256_sllv_epi16(pair(0, 32), across_01), _mm256_sllv_epi16(pair(2, 32), across_23));
    const __m128i crossed_all = _mm_xor_si128(_mm256_castsi256_si128(crossed), _mm256_extracti128_si256(crossed, 1));
    const __m128i outline_all = _mm_or_si128(_mm256_castsi256_si128(outline), _mm256_extracti128_si256(outline, 1));
    return _mm_or_si128(crossed_all, outline_all);
}
#endif

// The mask the way the tier takes.
template <bool masked>
inline __m128i mask_of_cell(const std::uint8_t* masks, const SmallCell& cell)
{
#if defined(PLOT3D_MASKED_ROWS)
    if constexpr (masked) return described_mask_in_pairs(masks, cell);
#endif
    return described_mask(masks, cell);
}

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
//
// The rows are written by byte-masked stores (masked, AVX-512), else blended
// two at a time (paired, AVX2), else one at a time.
template <bool masked, bool paired = false>
inline void draw_described(const SmallCell& cell, std::int16_t shade)
{
    const auto* masks = reinterpret_cast<const std::uint8_t*>(edge_masks);
    const __m128i mask = mask_of_cell<masked>(masks, cell);

    // The box's rows with the mask's bits in the facet's shade: the first
    // four always (the mask is 0 below the facet), and the other four when
    // the facet reaches them.
    const __m128i colour = _mm_set1_epi8(static_cast<char>(shade));
    std::uint8_t* at = screen_memory() + cell.start;
#if defined(PLOT3D_WIDE_LANES)
    if constexpr (paired) {
        write_box_in_pairs(at, mask, cell.last_row >= 4, colour);
        return;
    }
#endif
    write_four_rows<masked>(at, mask, 4, colour);
    if (cell.last_row >= 4) write_four_rows<masked>(at + 4 * pc::screen_width, _mm_unpackhi_epi64(mask, mask), 4, colour);
}

// 2^v in each lane, for v from 0 to 30: the single-precision number with
// exponent v, truncated.
inline __m128i powers_of_two(__m128i v)
{
    return truncate_floats(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(v, _mm_set1_epi32(127)), 23)));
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
void draw_tall(const int (&x)[4], const int (&y)[4], int min_y, int max_y, int left, std::int16_t shade)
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
    const __m128i colour = _mm_set1_epi8(static_cast<char>(shade));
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
        __m128i span_from = _mm_sub_epi32(truncate_floats(from), origin);
        __m128i span_to = _mm_sub_epi32(truncate_floats(to), origin);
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
                truncate_floats(_mm_add_ps(x0[e], _mm_mul_ps(toward[l], _mm_cvtepi32_ps(truncate_floats(m))))), origin);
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

// A row of 32 columns written in colour at the columns whose bits are set
// in bits: by a byte-masked store with AVX-512, else by two blends of 16
// bytes, which write back the bytes they leave as they were.
template <bool masked>
inline void write_wide_row(std::uint8_t* at, std::uint32_t bits, __m128i colour);

template <>
inline void write_wide_row<false>(std::uint8_t* at, std::uint32_t bits, __m128i colour)
{
    // Each half's two bytes spread over 8 bytes each, byte c then holding
    // the byte with column c's bit at c % 8.
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i halves = _mm_cvtsi32_si128(static_cast<int>(bits));
    const __m128i bytes = _mm_unpacklo_epi8(halves, halves);
    const __m128i fours = _mm_unpacklo_epi16(bytes, bytes);
    const __m128i low = _mm_unpacklo_epi32(fours, fours), high = _mm_unpackhi_epi32(fours, fours);
    write_box_row(at, _mm_cmpeq_epi8(_mm_and_si128(low, bit), bit), colour);
    write_box_row(at + 16, _mm_cmpeq_epi8(_mm_and_si128(high, bit), bit), colour);
}

#if defined(PLOT3D_MASKED_ROWS)
template <>
__attribute__((target("avx512bw,avx512vl"))) inline void write_wide_row<true>(std::uint8_t* at, std::uint32_t bits,
                                                                              __m128i colour)
{
    _mm256_mask_storeu_epi8(at, bits, _mm256_broadcastsi128_si256(colour));
}
#endif

#if defined(PLOT3D_WIDE_LANES)
// write_wide_row<false> for AVX2: the row's 32 bytes blended at once, each
// byte c holding the byte of bits with column c's bit, at c % 8.
__attribute__((target("avx2"))) inline void write_wide_row_blended(std::uint8_t* at, std::uint32_t bits, __m128i colour)
{
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const __m256i byte_of_column = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                                    3, 3, 3, 3, 3, 3, 3, 3);
    // vpshufb picks within each 16-byte half, so bytes 2 and 3 are put in
    // the upper half's reach by the broadcast.
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), byte_of_column);
    // Where a column's bit is clear the byte keeps what the row held,
    // which vpblendvb then reads from memory itself.
    const __m256i unlit = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), _mm256_setzero_si256());
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(_mm256_broadcastsi128_si256(colour), bytes, unlit));
}
#endif

// A block of four or eight rows of a medium facet, each row's 32 bits in a
// lane of bits, written from at down to the block's last row or the
// facet's (rows_left of them from at): byte-masked, else blended 32 bytes
// at once with eight lanes (AVX2), else 16 bytes at a time.
template <int lanes, bool masked, typename RowBits>
inline void write_medium_rows(std::uint8_t* at, RowBits bits, int rows_left, __m128i colour)
{
    alignas(32) std::uint32_t row_bits[lanes];
    static_assert(sizeof bits == sizeof row_bits);
    std::memcpy(row_bits, &bits, sizeof bits);
    const int rows = rows_left < lanes ? rows_left : lanes;
    for (int r = 0; r < rows; ++r, at += pc::screen_width) {
#if defined(PLOT3D_WIDE_LANES)
        if constexpr (lanes == 8 && !masked) {
            write_wide_row_blended(at, row_bits[r], colour);
            continue;
        }
#endif
        write_wide_row<masked>(at, row_bits[r], colour);
    }
}

// The widest facet, in columns from its box's left, that draw_medium
// takes: bit medium_past of a row stands for every column past the box,
// and is dropped.  (2^30 is the largest power of two that every tier's
// truncation of a float to an int keeps.)
constexpr int medium_past = 30;

// Four or eight rows of single-precision lanes, and their 32-bit ints.
template <int lanes>
struct MediumRows;

template <>
struct MediumRows<4> {
    using Floats = float __attribute__((vector_size(16)));
    using Ints = std::int32_t __attribute__((vector_size(16)));
    using Words = std::uint32_t __attribute__((vector_size(16)));
    static constexpr Floats rows{0.0f, 1.0f, 2.0f, 3.0f};
};

#if defined(PLOT3D_WIDE_LANES)
template <>
struct MediumRows<8> {
    using Floats = float __attribute__((vector_size(32)));
    using Ints = std::int32_t __attribute__((vector_size(32)));
    using Words = std::uint32_t __attribute__((vector_size(32)));
    static constexpr Floats rows{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
};
#endif

#if defined(PLOT3D_WIDE_LANES)
// Eight 32-bit lanes shifted each by its own count, as the processor does
// it: a count of 32 or more (a negative one among them) leaves 0.
using EightWords = std::uint32_t __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline EightWords shift_left(EightWords v, EightWords count)
{
    return reinterpret_cast<EightWords>(_mm256_sllv_epi32(reinterpret_cast<__m256i>(v), reinterpret_cast<__m256i>(count)));
}

__attribute__((target("avx2"))) inline EightWords shift_right(EightWords v, EightWords count)
{
    return reinterpret_cast<EightWords>(_mm256_srlv_epi32(reinterpret_cast<__m256i>(v), reinterpret_cast<__m256i>(count)));
}
#endif

// The pixels of a facet no wider than 30 columns but of any height, with
// its corners on the screen, unfolded: fill_facet's spans and
// outline_facet's lines, four or eight rows at a time, each row as 32 bits
// from the box's left column.  Both draw in the facet's shade only, so
// their union is the facet's pixels.  An edge whose rows miss those at
// hand is passed over.
//
// Every column below is floor(v) for an exact v >= 0 that is a whole
// number or lies at least 1/d from one, for a whole d in 1..199 (a rise of
// the screen's rows), v = a + n / d with n and a whole, |n / d| < 32 and
// 0 <= a < 512 (or a = 0 and |n| < 7,000); and each is found in single
// precision as trunc(fl(fl(a + 2^-10) + fl(n fl(1 / d)))), n exact: the
// reciprocal and the product are each rounded by a factor within 2^-24 of
// 1, which moves n / d by less than 32 * 2^-23 < 4e-6, and the sum (and
// the subtraction of 1 below) by less than 2^-15 < 3.1e-5 each; 2^-10 is
// more than the 7e-5 these come to, and with them less than 1/199.  So
// the computed sum lies at or above floor(v) and below floor(v) + 1.
//
// The fill: a crossing is x0 + floor(p / rise) with p = run * (row - y0),
// as for the small facets; |p / rise| <= |run| < 30.
//
// The outline: each of the four lines, from corner e to corner f, in the
// canvas's line routine's steps (see outline_facet_on_screen).  A line
// whose major axis is y (dy > dx) is draw_tall's long edge: one pixel a
// row, m = floor((s dx - h + dy - 1) / dy) columns on towards the other
// corner.  One whose major axis is x (dx >= dy) moves a row after the
// steps s with m(s) = ceil((s dy - e0) / dx) going up by one, e0 = dx / 2;
// ceil(t) >= k just when t > k - 1, so m(s) >= k just when s dy >= (k - 1)
// dx + e0 + 1, and the steps on row k from the first corner (k rows on
// towards the other) are s_lo(k) = max(0, floor(((k - 1) dx + e0 + dy) /
// dy)) (0 on the first row, as e0 < dx) to s_hi(k) = min(dx, s_lo(k + 1)
// - 1) = min(dx, floor((k dx + e0 + dy) / dy) - 1): a run of columns,
// from x0 moved s_lo to x0 moved s_hi towards the other corner.  Each
// quotient there is below 32 where it counts (a negative one is made 0),
// its numerator a whole number below 7,000.  A level line (dy = 0) has
// every step on its one row: its quotients are infinite or not a number,
// and greater and lesser, which give their second operand when the first
// is not a number, make them 0 and dx.  Every column of a line lies between
// its corners, in the box.
template <int lanes, bool masked>
inline void draw_medium(const int (&x)[4], const int (&y)[4], int min_y, int max_y, int left, std::int16_t shade)
{
    using Floats = typename MediumRows<lanes>::Floats;
    using Ints = typename MediumRows<lanes>::Ints;
    using Words = typename MediumRows<lanes>::Words;
    // a where select's lane is all ones, else b; the lesser and greater
    // (b where a is not a number); truncation toward zero; 2^v.
    auto pick = [](Ints select, Floats a, Floats b) {
        return reinterpret_cast<Floats>((select & reinterpret_cast<Ints>(a)) | (~select & reinterpret_cast<Ints>(b)));
    };
    auto lesser = [&](Floats a, Floats b) { return pick(a < b, a, b); };
    auto greater = [&](Floats a, Floats b) { return pick(a > b, a, b); };
    auto truncate = [](Floats v) { return __builtin_convertvector(v, Ints); };
    // A lane that is dropped later may hold any whole number, so the
    // exponent is worked in unsigned lanes, which wrap.
    auto power = [](Ints v) {
#if defined(PLOT3D_WIDE_LANES)
        if constexpr (lanes == 8) return reinterpret_cast<Ints>(shift_left(EightWords{} + 1u, reinterpret_cast<Words>(v)));
#endif
        return __builtin_convertvector(reinterpret_cast<Floats>((reinterpret_cast<Words>(v) + 127u) << 23), Ints);
    };
    // A column from the box's left.  A lane off its line may hold what a
    // conversion makes of a value out of range (the lowest whole number);
    // worked in unsigned lanes it wraps instead of overflowing, and on_line
    // drops it later.
    auto from_left = [left](Ints column) {
        return reinterpret_cast<Ints>(reinterpret_cast<Words>(column) - static_cast<std::uint32_t>(left));
    };
    // Bits from..to, given both as columns from the box's left in 0..29
    // (to may be 30, the bit past the box, dropped later): 2^(to + 1) -
    // 2^from, worked in unsigned lanes, where 2^31 is the top bit and the
    // difference wraps as two's complement does; 2^to itself is at most
    // 2^30, which every conversion to a whole number keeps.
    auto columns = [&](Ints from, Ints to) {
        const Words upper = reinterpret_cast<Words>(power(to));
        return reinterpret_cast<Ints>(upper + upper - reinterpret_cast<Words>(power(from)));
    };

    // Far enough above a whole number to outweigh the roundings, and far
    // enough below the next.
    const float above = 1.0f / 1024.0f;
    // Each edge's numbers, the four edges side by side in four lanes (edge
    // e from corner e to corner e + 1), each as the same operations on the
    // same numbers give it: the crossings' first column (lifted), first row,
    // run and 1 / rise, and the rows the edge spans.
    using Four = MediumRows<4>;
    alignas(16) float x0[4], y0[4], run[4], per_rise[4], low[4], high[4];
    alignas(16) int top[4], bottom[4];
    // The lines: towards the other corner's column, dx, dy, 1 / dy, and h
    // or e0; and with shifts by lanes, 2^c and 2^(c + 1), c the first
    // corner's column from the box's left, and which way it runs.
    alignas(16) float toward[4], dx[4], dy[4], per_dy[4], start[4];
    alignas(16) std::uint32_t corner_bit[4], next_bit[4], rightward[4];
    bool x_major[4];
    {
        Four::Ints xs, ys;
        std::memcpy(&xs, x, sizeof xs);
        std::memcpy(&ys, y, sizeof ys);
        const Four::Ints x_next = __builtin_shufflevector(xs, xs, 1, 2, 3, 0);
        const Four::Ints y_next = __builtin_shufflevector(ys, ys, 1, 2, 3, 0);
        const Four::Ints run_i = x_next - xs, rise_i = y_next - ys;
        auto choose = [](Four::Ints select, Four::Ints a, Four::Ints b) { return (select & a) | (~select & b); };
        // All ones where a < b, from the sign of the difference (the
        // numbers are far from overflowing), not from a comparison, which
        // stops GCC 12 with an internal error in these functions.
        auto below = [](Four::Ints a, Four::Ints b) { return (a - b) >> 31; };
        auto magnitude = [&](Four::Ints v) { return choose(v >> 31, -v, v); };
        auto floats = [](Four::Ints v) { return __builtin_convertvector(v, Four::Floats); };
        auto keep = [](float (&to)[4], Four::Floats v) { std::memcpy(to, &v, sizeof v); };
        const Four::Ints rising = below(ys, y_next);
        const Four::Ints top_i = choose(rising, ys, y_next), bottom_i = choose(rising, y_next, ys);
        const Four::Ints width = magnitude(run_i), height = magnitude(rise_i);
        const Four::Ints lengthwise = ~below(width, height);
        std::memcpy(top, &top_i, sizeof top);
        std::memcpy(bottom, &bottom_i, sizeof bottom);
        keep(x0, floats(xs) + above);
        keep(y0, floats(ys));
        keep(run, floats(run_i));
        keep(per_rise, 1.0f / floats(rise_i));
        keep(low, floats(top_i));
        keep(high, floats(bottom_i));
        keep(toward, floats(choose(run_i >> 31, Four::Ints{} - 1, Four::Ints{} + 1)));
        keep(dx, floats(width));
        keep(dy, floats(height));
        keep(per_dy, 1.0f / floats(height));
        // The y-major line's N at s = 0, dy - 1 - h; the x-major one's e0.
        keep(start, floats(choose(lengthwise, width >> 1, height - 1 - (height >> 1))));
        const Four::Ints right_i = ~(run_i >> 31);
        std::memcpy(rightward, &right_i, sizeof rightward);
        for (int e = 0; e < 4; ++e) {
            x_major[e] = lengthwise[e] != 0;
            corner_bit[e] = 1u << (x[e] - left);
            next_bit[e] = corner_bit[e] + corner_bit[e];
        }
    }
    const Floats zero{}, none_from = zero + 1000.0f, none_to = zero - 1000.0f;
    const Ints past_box = Ints{} + medium_past;
    const __m128i colour = _mm_set1_epi8(static_cast<char>(shade));
    // With shifts by lanes, a line's bits as it runs from its first corner:
    // right where it runs right, else left_run.
    [[maybe_unused]] auto towards = [&](int e, Words right, Words left_run) {
        return reinterpret_cast<Ints>(((Words{} + rightward[e]) & right) | (~(Words{} + rightward[e]) & left_run));
    };
    // Steps s (>= 0) moved towards the other corner from x0 (lifted).
    auto moved = [&](int e, Floats s) { return x0[e] + toward[e] * __builtin_convertvector(truncate(s), Floats); };
    std::uint8_t* screen = screen_memory();
    for (int first = min_y; first <= max_y; first += lanes) {
        const Floats row = MediumRows<lanes>::rows + static_cast<float>(first);
        Floats from = none_from, to = none_to;
        Ints bits{};
        for (int e = 0; e < 4; ++e) {
            if (bottom[e] < first || top[e] > first + lanes - 1) continue;
            const Floats crossing = x0[e] + run[e] * (row - y0[e]) * per_rise[e];
            const Ints crosses = (low[e] < row) & (row <= high[e]);
            from = lesser(from, pick(crosses, crossing, none_from));
            to = greater(to, pick(crosses, crossing, none_to));

            const Ints on_line = (low[e] <= row) & (row <= high[e]);
            const Floats rows_on = row - y0[e];
            const Floats steps = pick(rows_on < zero, -rows_on, rows_on);
            if (x_major[e]) {
                const Floats moved_in = steps * dx[e] + (start[e] + dy[e]);
                const Floats s_lo = greater((moved_in - dx[e]) * per_dy[e], zero) + above;
                const Floats s_hi = lesser(moved_in * per_dy[e] - 1.0f, zero + dx[e]) + above;
#if defined(PLOT3D_WIDE_LANES)
                if constexpr (lanes == 8) {
                    // Steps lo..hi from the corner's column c: columns c + lo
                    // .. c + hi, 2^(c + hi + 1) - 2^(c + lo), to the right, and
                    // c - hi .. c - lo, 2^(c - lo + 1) - 2^(c - hi), to the left.
                    const Words lo = reinterpret_cast<Words>(truncate(s_lo)), hi = reinterpret_cast<Words>(truncate(s_hi));
                    const Words right = shift_left(Words{} + next_bit[e], hi) - shift_left(Words{} + corner_bit[e], lo);
                    const Words left_run = shift_right(Words{} + next_bit[e], lo) - shift_right(Words{} + corner_bit[e], hi);
                    bits |= on_line & towards(e, right, left_run);
                    continue;
                }
#endif
                const Floats a = moved(e, s_lo), b = moved(e, s_hi);
                bits |= on_line & columns(from_left(truncate(lesser(a, b))), from_left(truncate(greater(a, b))));
            } else {
                const Floats m = (steps * dx[e] + start[e]) * per_dy[e] + above;
#if defined(PLOT3D_WIDE_LANES)
                if constexpr (lanes == 8) {
                    // Column c + m to the right, c - m to the left.
                    const Words steps_on = reinterpret_cast<Words>(truncate(m));
                    const Words right = shift_left(Words{} + corner_bit[e], steps_on), left_run = shift_right(Words{} + corner_bit[e], steps_on);
                    bits |= on_line & towards(e, right, left_run);
                    continue;
                }
#endif
                const Ints column = from_left(truncate(moved(e, m)));
                bits |= on_line & power((on_line & column) | (~on_line & past_box));
            }
        }
        // The span from..to; a row that no edge crosses has from past the
        // box and to before it.
        Ints span_from = from_left(truncate(from)), span_to = from_left(truncate(to));
        span_from = span_from > past_box ? past_box : span_from;
        span_to = span_to < -1 ? Ints{} - 1 : span_to;
        bits |= (span_to + 1 > span_from) & columns(span_from, span_to);
        bits &= (1 << medium_past) - 1;
        write_medium_rows<lanes, masked>(screen + first * pc::screen_width + left, bits, max_y - first + 1, colour);
    }
}

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"))) inline EightWords permute(EightWords v, EightWords order)
{
    return reinterpret_cast<EightWords>(
        _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(v), reinterpret_cast<__m256i>(order)));
}

// draw_medium for a facet whose edges rise or fall no more than
// medium_rise rows, eight rows at a time, each edge's rows read from the
// tables (edge_masks.h) rather than worked out.
//
// An edge from corner e to f falls rise = |y_f - y_e| rows; row k from its
// first corner is y_e + k when it falls and y_e - k when it rises, and the
// canvas's line routine, which steps dx and dy alike whichever way they
// run, has the same pixels on both.  fill_facet's crossing on that row is
// x0 + floor(p / rise_e), p = run (row - y0), which is x0 + floor(run k /
// rise) either way: the table's.  So the entry (run, rise) holds the edge's
// rows, and an edge that rises reads them in the other order.  The table's
// columns start at the edge's left end, which lies in the box.
//
// The fill: the rows the edge crosses are low < row <= high (see
// draw_described), k = 1..rise when it falls and 0..rise - 1 when it
// rises; on those its right mask, the columns from its crossing on.  An
// unfolded facet's row is crossed by two edges or none, so the exclusive or
// of the four right masks is the columns from the lesser crossing to
// before the greater, and with the crossings, which the outline masks
// hold, fill_facet's span.  Columns past the box come out of the exclusive
// or in pairs, and those it leaves go with the bit past the box.
//
// A folded facet (see draw_described) may have rows that all four edges
// cross.  fill_facet pairs a row's crossings in edge order, and so on such
// a row the spans are edges 0 and 1's and edges 2 and 3's: the or of the
// two pairs' exclusive ors.  A row crossed twice has one pair, whichever
// two edges they are, and the exclusive or of all four masks.
//
// The outline: the line's pixels on rows low..high, k = 0..rise.
template <bool masked, bool folded>
inline void draw_medium_by_table(const int (&x)[4], const int (&y)[4], int min_y, int max_y, int left, std::int16_t shade)
{
    using Ints = MediumRows<8>::Ints;
    using Words = MediumRows<8>::Words;
    constexpr Ints lane{0, 1, 2, 3, 4, 5, 6, 7};
    constexpr Words in_order{0, 1, 2, 3, 4, 5, 6, 7}, reversed{7, 6, 5, 4, 3, 2, 1, 0};
    // For each edge: where its entry starts; the shift from its left end to
    // the box's left; k at a block's first lane, read_from + read_step *
    // first; the lanes' order as read; and its rows crossed, k =
    // crossed_from .. crossed_from + crossed_more.
    int entry[4], shift[4], read_from[4], read_step[4], crossed_from[4];
    std::uint32_t rise[4], crossed_more[4];
    Words order[4];
    {
        // The four edges side by side, edge e from corner e to corner e + 1;
        // all ones where an edge falls (or is level), from the sign of the
        // rise (a comparison stops GCC 12 with an internal error here).
        using Four = MediumRows<4>::Ints;
        Four xs, ys;
        std::memcpy(&xs, x, sizeof xs);
        std::memcpy(&ys, y, sizeof ys);
        const Four x_next = __builtin_shufflevector(xs, xs, 1, 2, 3, 0);
        const Four y_next = __builtin_shufflevector(ys, ys, 1, 2, 3, 0);
        const Four run = x_next - xs, rise_e = y_next - ys;
        const Four falls = ~(rise_e >> 31), leftward = run >> 31;
        auto choose = [](Four select, Four a, Four b) { return (select & a) | (~select & b); };
        const Four height = choose(falls, rise_e, -rise_e);
        const Four top = choose(falls, ys, y_next);
        const Four level = (height - 1) >> 31;
        const Four shift_e = choose(leftward, x_next, xs) - left;
        const Four read_from_e = choose(falls, -top, top + height - 7);
        const Four read_step_e = choose(falls, Four{} + 1, Four{} - 1);
        const Four crossed_from_e = falls & ~level & 1;
        const Four crossed_more_e = ~level & (height - 1);
        std::memcpy(shift, &shift_e, sizeof shift);
        std::memcpy(read_from, &read_from_e, sizeof read_from);
        std::memcpy(read_step, &read_step_e, sizeof read_step);
        std::memcpy(crossed_from, &crossed_from_e, sizeof crossed_from);
        std::memcpy(rise, &height, sizeof rise);
        std::memcpy(crossed_more, &crossed_more_e, sizeof crossed_more);
        for (int e = 0; e < 4; ++e) {
            entry[e] = medium_entry[run[e] + medium_run][height[e]];
            order[e] = falls[e] ? in_order : reversed;
        }
    }
    const __m128i colour = _mm_set1_epi8(static_cast<char>(shade));
    std::uint8_t* const screen = screen_memory();
    for (int first = min_y; first <= max_y; first += 8) {
        Words spans{}, outline{};
        // Edges 0 and 1's exclusive or, then 2 and 3's, and on each row
        // minus the number of edges that cross it, for a folded facet.
        Words pair_spans[2] = {}, minus_crossings{};
        // Every edge is taken, whether its rows meet the block's or not, so
        // that no branch goes one way or the other from facet to facet: one
        // that misses them has no lane on its line or crossed, and is read
        // from the nearest rows its entry reaches, which stay in the tables.
        for (int e = 0; e < 4; ++e) {
            const int k0 = read_from[e] + read_step[e] * first;
            const Ints k = lane + k0;
            // Lanes outside 0..n, as unsigned numbers, lie above n.
            const Words on_line = reinterpret_cast<Words>(k) <= rise[e];
            const Words crossed = reinterpret_cast<Words>(k - crossed_from[e]) <= crossed_more[e];
            const int read_at = k0 < -7 ? -7 : k0 > static_cast<int>(rise[e]) ? static_cast<int>(rise[e]) : k0;
            Words right, line;
            std::memcpy(&right, medium_right + entry[e] + read_at, sizeof right);
            std::memcpy(&line, medium_outline + entry[e] + read_at, sizeof line);
            if constexpr (folded) {
                const Words crossing = permute(crossed, order[e]);
                pair_spans[e / 2] ^= (permute(right, order[e]) & crossing) << shift[e];
                minus_crossings += crossing;
            } else {
                spans ^= permute(right & crossed, order[e]) << shift[e];
            }
            outline |= permute(line & on_line, order[e]) << shift[e];
        }
        if constexpr (folded) {
            const Words four = minus_crossings == Words{} - 4u;
            spans = (four & (pair_spans[0] | pair_spans[1])) | (~four & (pair_spans[0] ^ pair_spans[1]));
        }
        const Words bits = (spans | outline) & ((1u << medium_past) - 1);
        write_medium_rows<8, masked>(screen + first * pc::screen_width + left, bits, max_y - first + 1, colour);
    }
}
#endif

} // namespace
#endif

#if defined(__SSE2__)
namespace {

// draw_tall for a facet with corners x, y in shade, when it is no wider
// than 8 columns, has its corners on the screen and does not fold.
template <bool masked>
bool draw_narrow_with(const int (&x)[4], const int (&y)[4], std::int16_t shade)
{
    const CornerBounds b = bounds_of(x, y);
    if (!narrow_on_screen(b) || folds(y)) return false;
    draw_tall<masked>(x, y, b.min_y, b.max_y, box_left(b.min_x), shade);
    mark_screen_changed();
    return true;
}

#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"), flatten)) bool draw_narrow_masked(const int (&x)[4], const int (&y)[4],
                                                                             std::int16_t shade)
{
    return draw_narrow_with<true>(x, y, shade);
}
#endif

#if defined(PLOT3D_WIDE_LANES)
// Whether every edge rises or falls within the medium tables.
inline bool within_medium_tables(const int (&y)[4])
{
    for (int e = 0; e < 4; ++e) {
        const int rise = y[(e + 1) % 4] - y[e];
        if (rise > medium_rise || rise < -medium_rise) return false;
    }
    return true;
}

// Eight rows at a time, from the tables or worked out; a folded facet only
// from the tables (false, nothing drawn, otherwise).
template <bool masked>
inline bool draw_medium_eight(const int (&x)[4], const int (&y)[4], int min_y, int max_y, int left, bool folded,
                              std::int16_t shade)
{
    if (within_medium_tables(y)) {
        if (folded)
            draw_medium_by_table<masked, true>(x, y, min_y, max_y, left, shade);
        else
            draw_medium_by_table<masked, false>(x, y, min_y, max_y, left, shade);
        return true;
    }
    if (folded) return false;
    draw_medium<8, masked>(x, y, min_y, max_y, left, shade);
    return true;
}

// Written by blends.
__attribute__((target("avx2"), flatten, noinline)) bool draw_medium_blended(const int (&x)[4], const int (&y)[4], int min_y,
                                                                             int max_y, int left, bool folded,
                                                                             std::int16_t shade)
{
    return draw_medium_eight<false>(x, y, min_y, max_y, left, folded, shade);
}
#endif

// draw_medium for a facet with corners x, y in shade, when its corners are
// on the screen within 30 columns of its box's left and it does not fold
// (with AVX2 and AVX-512, also one that folds, when its edges are in the
// tables).  The box's 32 columns lie on the screen.
template <bool masked>
bool draw_medium_with(const int (&x)[4], const int (&y)[4], std::int16_t shade)
{
    const CornerBounds b = bounds_of(x, y);
    const int left = b.min_x < pc::screen_width - 32 ? b.min_x : pc::screen_width - 32;
    if (b.min_x < 0 || b.min_y < 0 || b.max_x > screen_limit_x() || b.max_y > screen_limit_y() ||
        b.max_x - left >= medium_past)
        return false;
    const bool folded = folds(y);
#if defined(PLOT3D_WIDE_LANES)
    if (masked) {
        if (!draw_medium_eight<masked>(x, y, b.min_y, b.max_y, left, folded, shade)) return false;
    } else if (use_wide_lanes()) {
        if (!draw_medium_blended(x, y, b.min_y, b.max_y, left, folded, shade)) return false;
    } else {
        if (folded) return false;
        draw_medium<4, false>(x, y, b.min_y, b.max_y, left, shade);
    }
#else
    if (folded) return false;
    draw_medium<4, false>(x, y, b.min_y, b.max_y, left, shade);
#endif
    mark_screen_changed();
    return true;
}

#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"), flatten)) bool draw_medium_masked(const int (&x)[4], const int (&y)[4],
                                                                             std::int16_t shade)
{
    return draw_medium_with<true>(x, y, shade);
}
#endif

} // namespace
#endif

bool draw_medium_facet()
{
#if defined(__SSE2__)
    int x[4], y[4];
    facet_corners(x, y);
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return draw_medium_masked(x, y, facet.shade);
#endif
    return draw_medium_with<false>(x, y, facet.shade);
#else
    return false;
#endif
}

bool draw_narrow_facet()
{
#if defined(__SSE2__)
    int x[4], y[4];
    facet_corners(x, y);
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return draw_narrow_masked(x, y, facet.shade);
#endif
    return draw_narrow_with<false>(x, y, facet.shade);
#else
    return false;
#endif
}

namespace {
#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"), flatten)) void draw_described_masked(const SmallCell& cell, std::int16_t shade)
{
    draw_described<true>(cell, shade);
}
#endif
#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) void draw_described_blended(const SmallCell& cell, std::int16_t shade)
{
    draw_described<false, true>(cell, shade);
}
#endif
} // namespace

bool draw_small_facet()
{
#if defined(__SSE2__)
    int x[4], y[4];
    facet_corners(x, y);
    const SmallCell cell = describe(x, y);
    if (!cell.small) return false;
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) {
        draw_described_masked(cell, facet.shade);
        return true;
    }
#endif
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) {
        draw_described_blended(cell, facet.shade);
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

// fill_facet's rows, each edge's crossings worked out row after row in
// integers: edge e's crossing on row y is fill_facet's
// trunc(fl(fl(p / rise) + x0)), p = run (y - y0), and that is the exact
// trunc((x0 rise + p) / rise), integer division toward zero, for any
// 16-bit corners.  Proof: on a row the edge crosses, rise != 0 and
// (y - y0) / rise lies in 0..1, so |p| < 2^32 is exact as a real and
// |p / rise| <= |run| < 2^16; the division rounds by at most 2^-37, and
// the sum, which lies between the edge's end columns (|sum| < 2^16), by at
// most 2^-37 more.  The exact value v = x0 + p / rise is N / rise for a
// whole N.  When v is whole so is p / rise, exact with its 16 bits, and
// the sum is exact.  Otherwise v lies at least 1 / |rise| > 2^-16 from
// every whole number, much more than the two roundings move it, so the
// computed sum lies strictly between the same two whole numbers as v, 0
// being one of them when they straddle it: the same truncation.
//
// The truncated quotient is carried from row to row as a floor quotient q
// and a remainder r in 0 .. |rise| - 1 of N |rise| / rise by |rise|, which
// grow by run |rise| / rise each row; the truncation is q, or q + 1 when q
// is negative and r is not 0.
//
// Spans are the pairs of crossings in edge order as fill_facet pairs them,
// clipped as draw_span and the canvas clip them (rows past the machine's
// screen draw nothing there), and written as rows of the screen.
struct EdgeStep {
    std::int64_t q, r, step_q, step_r, d;
};

inline EdgeStep start_edge(std::int64_t numerator, std::int64_t rise, std::int64_t run)
{
    const std::int64_t d = rise < 0 ? -rise : rise;
    const std::int64_t n = rise < 0 ? -numerator : numerator;
    const std::int64_t step = rise < 0 ? -run : run;
    // In 32 bits where the dividend fits, as it does but for corners far
    // off the screen: the narrower division is the quicker.
    auto floor_div = [](std::int64_t a, std::int64_t b, std::int64_t& rem) {
        std::int64_t q;
        if (a == static_cast<std::int32_t>(a)) {
            q = static_cast<std::int32_t>(a) / static_cast<std::int32_t>(b);
            rem = static_cast<std::int32_t>(a) % static_cast<std::int32_t>(b);
        } else {
            q = a / b;
            rem = a % b;
        }
        if (rem < 0) {
            rem += b;
            --q;
        }
        return q;
    };
    EdgeStep e{};
    e.d = d;
    e.q = floor_div(n, d, e.r);
    e.step_q = floor_div(step, d, e.step_r);
    return e;
}

} // namespace

namespace {

// Edge e's crossings on rows from .. to, given to at(row, column) in turn.
// Columns from .. to of a screen row, clipped to 0 .. right_limit; false
// when nothing is left.  Written in overlapping stores of 16, 8 or 4 bytes
// (a string instruction's start-up costs more than a short span), a span
// of up to three pixels, as most rows of slivers are, in three writes that
// repeat its end.
inline bool write_span(std::uint8_t* row, int from, int to, int right_limit, std::uint8_t colour)
{
    from = from < 0 ? 0 : from;
    to = to > right_limit ? right_limit : to;
    if (from > to) return false;
    std::uint8_t* const at = row + from;
    const int length = to - from + 1;
#if defined(__SSE2__)
    // Up to 16 bytes, with 16 left in the row from the first: one blend of
    // 16 bytes, its mask the span's length from a table, whatever that is.
    if (length <= 16 && from <= pc::screen_width - 16) {
        alignas(16) static constexpr std::uint8_t first_bytes[32] = {
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const __m128i lit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes + 16 - length));
        write_box_row(at, lit, _mm_set1_epi8(static_cast<char>(colour)));
        return true;
    }
#endif
    const std::uint64_t eight = 0x0101010101010101u * colour;
    if (length < 4) {
        for (int k = 0; k < 3; ++k) at[k < length ? k : length - 1] = colour;
    } else if (length < 8) {
        std::memcpy(at, &eight, 4);
        std::memcpy(at + length - 4, &eight, 4);
    } else if (length < 16) {
        std::memcpy(at, &eight, 8);
        std::memcpy(at + length - 8, &eight, 8);
    } else {
        const std::uint64_t sixteen[2] = {eight, eight};
        for (int k = 0; k + 16 <= length; k += 16) std::memcpy(at + k, sixteen, 16);
        std::memcpy(at + length - 16, sixteen, 16);
    }
    return true;
}

// Edge e's state at row from: its crossing there and the steps to the next.
inline EdgeStep edge_at(int e, int from)
{
    const int f = (e + 1) % 4;
    const int x0 = facet.corner_x[e], y0 = facet.corner_y[e];
    const int run = facet.corner_x[f] - x0, rise = facet.corner_y[f] - y0;
    return start_edge(std::int64_t{x0} * rise + std::int64_t{run} * (from - y0), rise, run);
}

inline int column_of(const EdgeStep& step) { return static_cast<int>(step.q + (step.q < 0 && step.r != 0)); }

inline void next_row(EdgeStep& step)
{
    step.q += step.step_q;
    step.r += step.step_r;
    const bool carry = step.r >= step.d;
    step.r -= carry ? step.d : 0;
    step.q += carry;
}

// The rows of an unfolded facet, edges e crossing rows from[e] .. to[e]
// (none when from[e] > to[e]), y_first .. y_last its rows on the screen.
// Unfolded, every row between its top corner and its bottom one is crossed
// by two edges (see draw_described), and the span runs from the smaller
// crossing to the larger, whichever edge comes first.  The rows go in
// bands between corners, each band's two edges stepped together; false,
// should a band have other than two, for the general way (which writes any
// row done again with the same pixels).
inline bool fill_unfolded(const int (&from)[4], const int (&to)[4], int y_first, int y_last, int right_limit,
                          std::uint8_t colour, std::uint8_t* screen)
{
    EdgeStep step[4];
    for (int e = 0; e < 4; ++e)
        if (from[e] <= to[e]) step[e] = edge_at(e, from[e]);
    bool drawn = false;
    for (int y = y_first; y <= y_last;) {
        int active[2], count = 0, band_last = y_last;
        for (int e = 0; e < 4; ++e) {
            if (from[e] <= y && y <= to[e]) {
                if (count < 2) active[count] = e;
                ++count;
                band_last = to[e] < band_last ? to[e] : band_last;
            } else if (from[e] > y && from[e] <= to[e]) {
                band_last = from[e] - 1 < band_last ? from[e] - 1 : band_last;
            }
        }
        if (count != 2) return false;
        // Held in locals while the band's bytes are written, which could
        // otherwise be any of them.
        EdgeStep a = step[active[0]], b = step[active[1]];
        for (; y <= band_last; ++y) {
            const int ca = column_of(a), cb = column_of(b);
            drawn |= write_span(screen + y * pc::screen_width, ca < cb ? ca : cb, ca < cb ? cb : ca, right_limit, colour);
            next_row(a);
            next_row(b);
        }
        step[active[0]] = a;
        step[active[1]] = b;
    }
    if (drawn) mark_screen_changed();
    return true;
}

// Edge e's crossings on rows from .. to, given to at(row, column) in turn.
template <typename At>
inline void step_edge(int e, int from, int to, At at)
{
    // Only an edge that rises or falls crosses a row.
    if (from > to) return;
    EdgeStep step = edge_at(e, from);
    for (int y = from; y <= to; ++y, next_row(step)) at(y, column_of(step));
}

} // namespace

void fill_facet_by_rows()
{
    int y_top = facet.corner_y[0], y_bottom = facet.corner_y[0];
    for (int c = 1; c < 4; ++c) {
        y_top = facet.corner_y[c] < y_top ? facet.corner_y[c] : y_top;
        y_bottom = facet.corner_y[c] > y_bottom ? facet.corner_y[c] : y_bottom;
    }
    const int y_first = y_top + 1 < 0 ? 0 : y_top + 1;
    int y_last = y_bottom > max_pixel_y ? max_pixel_y : y_bottom;
    y_last = y_last > pc::screen_height - 1 ? pc::screen_height - 1 : y_last;
    if (y_first > y_last) return;
    // Each edge's rows within y_first .. y_last, empty when it crosses none.
    int from[4], to[4];
    for (int e = 0; e < 4; ++e) {
        const int y0 = facet.corner_y[e], y1 = facet.corner_y[(e + 1) % 4];
        const int low = y0 < y1 ? y0 : y1, high = y0 < y1 ? y1 : y0;
        from[e] = low + 1 > y_first ? low + 1 : y_first;
        to[e] = high < y_last ? high : y_last;
    }
    int y[4];
    for (int c = 0; c < 4; ++c) y[c] = facet.corner_y[c];
    const int right_limit = max_pixel_x < pc::screen_width - 1 ? max_pixel_x : pc::screen_width - 1;
    const auto colour = static_cast<std::uint8_t>(facet.shade);
    std::uint8_t* const screen = screen_memory();
    bool drawn = false;

    if (!folds(y) && fill_unfolded(from, to, y_first, y_last, right_limit, colour, screen)) return;

    // Folded: each row's crossings in edge order, paired as fill_facet
    // pairs them.
    int crossing[pc::screen_height][4];
    int crossings[pc::screen_height];
    for (int r = y_first; r <= y_last; ++r) crossings[r] = 0;
    for (int e = 0; e < 4; ++e)
        step_edge(e, from[e], to[e], [&](int r, int column) { crossing[r][crossings[r]++] = column; });
    for (int r = y_first; r <= y_last; ++r) {
        for (int pair = 0; 2 * pair + 2 <= crossings[r]; ++pair) {
            const int a = crossing[r][2 * pair], b = crossing[r][2 * pair + 1];
            drawn |= write_span(screen + r * pc::screen_width, a < b ? a : b, a < b ? b : a, right_limit, colour);
        }
    }
    if (drawn) mark_screen_changed();
}

// outline_facet's lines for a facet with every corner on the machine's
// screen, written into the screen's memory by the canvas's line routine's
// own steps: its error term starts at e0 = major / 2, loses the minor run
// each step, and the minor axis moves when it goes below 0, gaining the
// major run back.  So after s steps the error is e0 - s minor + m major in
// 0 .. major - 1, which makes m, the moves so far, ceil((s minor - e0) /
// major) = floor((s minor - e0 + major - 1) / major) (the sum is >= 0, as
// e0 < major).  A line is walked as two halves side by side, the second
// starting from that state at its first step, so that each step waits on
// the other half's no longer.  With both ends on the screen every pixel
// between them is too, and the canvas skips none.  The canvas's colour and
// position are left alone (draw_facets sets them as the last facet leaves
// them).
namespace {

struct LineWalk {
    int error, offset;
};

inline void line_step(LineWalk& walk, int minor, int major, int straight, int bend, std::uint8_t* screen,
                      std::uint8_t colour)
{
    walk.error -= minor;
    const int moves = walk.error >> 31;
    walk.error += major & moves;
    walk.offset += straight + (bend & moves);
    screen[walk.offset] = colour;
}

} // namespace

namespace {

// The canvas's line from (x0, y0) to (x1, y1), both on the machine's
// screen, written into its memory.
inline void line_on_screen(int x0, int y0, int x1, int y1, std::uint8_t* screen, std::uint8_t colour)
{
    const int x_run = x1 - x0, y_run = y1 - y0;
    const int dx = x_run < 0 ? -x_run : x_run, dy = y_run < 0 ? -y_run : y_run;
    const int step_x = x_run < 0 ? -1 : 1, step_y = y_run < 0 ? -pc::screen_width : pc::screen_width;
    const bool x_major = dx >= dy;
    const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
    const int straight = x_major ? step_x : step_y, diagonal = step_x + step_y;
    const int start = y0 * pc::screen_width + x0;
    screen[start] = colour;
    if (major == 0) return;
    const int e0 = major / 2, half = major / 2;
    const int moved = (half * minor - e0 + major - 1) / major;
    LineWalk first{e0, start};
    LineWalk second{e0 - half * minor + moved * major, start + half * straight + moved * (diagonal - straight)};
    for (int step = 0; step < half; ++step) {
        line_step(first, minor, major, straight, diagonal - straight, screen, colour);
        line_step(second, minor, major, straight, diagonal - straight, screen, colour);
    }
    if (major % 2 != 0) line_step(second, minor, major, straight, diagonal - straight, screen, colour);
}

inline bool corners_on_machine_screen()
{
    for (int c = 0; c < 4; ++c)
        if (static_cast<unsigned>(facet.corner_x[c]) >= static_cast<unsigned>(pc::screen_width) ||
            static_cast<unsigned>(facet.corner_y[c]) >= static_cast<unsigned>(pc::screen_height))
            return false;
    return true;
}

} // namespace

bool outline_facet_on_screen()
{
    if (!corners_on_machine_screen()) return false;
    std::uint8_t* const screen = screen_memory();
    const auto colour = static_cast<std::uint8_t>(facet.shade);
    for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        line_on_screen(facet.corner_x[e], facet.corner_y[e], facet.corner_x[f], facet.corner_y[f], screen, colour);
    }
    mark_screen_changed();
    return true;
}

// A facet whose corners meet in two pairs, 0 with 1 and 2 with 3 or 1
// with 2 and 3 with 0, as the cells of a grid finer than its pixels do:
// a segment from corner 0 to corner 2, with every corner on the program's
// screen (and so on the machine's), drawn as fill_facet and outline_facet
// draw it.
//
// The fill: the two edges that do not stand still, P -> Q and Q -> P (P
// corner 0, Q corner 2), cross the same rows, and on each the crossing
// fill_facet works out is the truncated exact one (see EdgeStep), the same
// point of the same segment for both: a span of one pixel, the segment's
// crossing, on each row from the top corner's next to the bottom one.  No
// clip applies.
//
// The outline: the lines P -> Q and Q -> P, and two of one pixel each at P
// and Q, which both lines draw.  The line from the other end, s steps along
// the major axis from P, is floor((s minor + e0) / major) rows or columns
// along the minor one (the moves of outline_facet_on_screen's lines, seen
// from Q), and P -> Q's is ceil((s minor - e0) / major).  With n = s minor
// = q major + r, 0 <= r < major, those are q + [r >= major - e0] and
// q + [r > e0]; an odd major has e0 = (major - 1) / 2, where both are
// q + [r > e0]: the same line, drawn once.  An even one may differ, and
// both are drawn.
namespace {

// draw_segment_facet for a facet with corners x, y in shade.
inline bool draw_segment(const int (&x)[4], const int (&y)[4], std::int16_t shade)
{
    const bool pairs_01 = x[0] == x[1] && y[0] == y[1] && x[2] == x[3] && y[2] == y[3];
    const bool pairs_12 = x[1] == x[2] && y[1] == y[2] && x[3] == x[0] && y[3] == y[0];
    if (!pairs_01 && !pairs_12) return false;
    const int limit_x = screen_limit_x(), limit_y = screen_limit_y();
    if (x[0] < 0 || x[0] > limit_x || y[0] < 0 || y[0] > limit_y || x[2] < 0 || x[2] > limit_x || y[2] < 0 ||
        y[2] > limit_y)
        return false;
    std::uint8_t* const screen = screen_memory();
    const auto colour = static_cast<std::uint8_t>(shade);
    // The edge from P to Q, and its rows.  Each row's crossing is floor(v),
    // v = x0 + p / rise, p = run (row - y0) (see EdgeStep: the truncation of
    // the exact value, which lies between P's column and Q's, both >= 0),
    // and v is a whole number or lies at least 1 / |rise| >= 1/200 from one.
    // It is worked out for each row on its own, so that no row waits on the
    // one before: in double precision p is exact (|p| < 2^16), the
    // reciprocal and the product are each rounded by a factor within 2^-53
    // of 1, which moves p / rise (|p / rise| < 320) by less than 2^-42, and
    // adding x0 + 2^-20 (exact) rounds by at most 2^-44; so the sum lies
    // within 2^-41 of v + 2^-20, above floor(v) and below floor(v) + 1, and
    // its truncation is floor(v).
    const int top = y[0] < y[2] ? y[0] : y[2], bottom = y[0] < y[2] ? y[2] : y[0];
    if (top < bottom) {
        const int run = x[2] - x[0], rise = y[2] - y[0];
        const double per_rise = 1.0 / rise, lifted = x[0] + 0x1p-20;
        for (int row = top + 1; row <= bottom; ++row) {
            const int column = static_cast<int>(lifted + static_cast<double>(run * (row - y[0])) * per_rise);
            screen[row * pc::screen_width + column] = colour;
        }
    }
    line_on_screen(x[0], y[0], x[2], y[2], screen, colour);
    const int dx = x[2] > x[0] ? x[2] - x[0] : x[0] - x[2], dy = y[2] > y[0] ? y[2] - y[0] : y[0] - y[2];
    if ((dx >= dy ? dx : dy) % 2 == 0) line_on_screen(x[2], y[2], x[0], y[0], screen, colour);
    mark_screen_changed();
    return true;
}

} // namespace

bool draw_segment_facet()
{
    int x[4], y[4];
    facet_corners(x, y);
    return draw_segment(x, y, facet.shade);
}

namespace {

// Cell k drawn as a small facet, when it is one.
template <bool masked, bool paired = false>
inline bool draw_described_cell(int k)
{
#if defined(__SSE2__)
    const SmallCell& cell = small_cells[k];
    if (cell.small) {
        draw_described<masked, paired>(cell, cell_shade[k]);
        return true;
    }
#endif
    return false;
}

// The same, the facet record's corners made cell k's when it is not.
template <bool masked, bool paired = false>
inline bool draw_cell_if_small(int k)
{
    if (draw_described_cell<masked, paired>(k)) return true;
    int x[4], y[4];
    cell_corners(k, x, y);
    set_facet_corners(x, y);
    return false;
}

template <bool masked, bool paired = false>
int paint_cells_with()
{
    const int n = grid_points();
    const int x_divisions = plot_setup.x_divisions;
    const int y_divisions = plot_setup.y_divisions;
    // With eight rows at a time (AVX2 and AVX-512) a narrow facet draws
    // quicker as a medium one, and draw_tall takes only those that the
    // medium box cannot, at the screen's right edge; with four, draw_tall
    // is the quicker.
    [[maybe_unused]] const bool wide = use_wide_lanes();
    int last = -1;
    for (int m = 0; m < n; ++m) {
        const int i = surface_grid.sort_i[m];
        if (i >= x_divisions - 1) continue;
        const int j = surface_grid.sort_j[m];
        if (j >= y_divisions - 1) continue;
        const int k = i * y_divisions + j;
        last = k;
        if (draw_described_cell<masked, paired>(k)) continue;
        // The other ways take the corners as they are; only the general
        // routines below read them from the facet record.
        int x[4], y[4];
        cell_corners(k, x, y);
        const std::int16_t shade = cell_shade[k];
#if defined(__SSE2__)
        if (!wide && draw_narrow_with<masked>(x, y, shade)) continue;
#endif
        if (draw_segment(x, y, shade)) continue;
#if defined(__SSE2__)
        if (draw_medium_with<masked>(x, y, shade)) continue;
        if (wide && draw_narrow_with<masked>(x, y, shade)) continue;
#endif
        set_facet_corners(x, y);
        facet.shade = shade;
        fill_facet_by_rows();
        if (!outline_facet_on_screen()) outline_facet();
    }
    return last;
}

#if defined(PLOT3D_MASKED_ROWS)
__attribute__((target("avx512bw,avx512vl"), flatten)) bool draw_cell_masked(int k) { return draw_cell_if_small<true>(k); }

__attribute__((target("avx512bw,avx512vl"), flatten)) int paint_cells_masked() { return paint_cells_with<true>(); }
#endif

#if defined(PLOT3D_WIDE_LANES)
// The same loop, rows written by blends, in one function built for AVX2,
// so that the tests and calls between the ways of drawing are made there
// rather than across calls.
__attribute__((target("avx2"), flatten)) int paint_cells_blended() { return paint_cells_with<false, true>(); }

__attribute__((target("avx2"), flatten)) bool draw_cell_blended(int k) { return draw_cell_if_small<false, true>(k); }
#endif

} // namespace

bool draw_small_cell(int k)
{
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return draw_cell_masked(k);
#endif
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) return draw_cell_blended(k);
#endif
    return draw_cell_if_small<false>(k);
}

int paint_cells()
{
#if defined(PLOT3D_MASKED_ROWS)
    if (use_masked_rows()) return paint_cells_masked();
#endif
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) return paint_cells_blended();
#endif
    return paint_cells_with<false>();
}

// ---------------------------------------------------------------------------
// The fast way through a view.  draw_facets gives the screen that a
// draw_facet for each cell in painting order gives, and leaves the facet
// record and the canvas as the last of them leaves them.

namespace {

#if defined(PLOT3D_LANES)
// to_pixel on a lane's worth of points at a time from k on, while a whole
// one is left; returns the first point not done.  Each lane does
// to_pixel's operations in its order, so each real is the same, and
// clamp_for_int16 and truncation toward zero then give truncate_to_int16's
// value; store_pixels_in_range gives the same without the clamp wherever
// it can.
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
        if (!store_pixels_in_range(xy + 2 * k, x, y)) store_pixels(xy + 2 * k, clamp_for_int16(x), clamp_for_int16(y));
    }
    return k;
}

// The normal's depth and the sum of its squares that shade_facet takes the
// square root of, for a lane's worth of cells k, k + 1, ... (corners 0, 1
// and 3 at points k, k + y_divisions and k + 1), each lane by shade_facet's
// operations in its order.
template <typename V>
inline void normal_lanes(int k, int y_divisions, V& depth, V& squares)
{
    const double* const d = surface_grid.depth;
    const double* const h = surface_grid.horiz;
    const double* const v = surface_grid.vert;
    const int k1 = k + y_divisions, k3 = k + 1;
    const V h0 = load<V>(h + k), v0 = load<V>(v + k), d0 = load<V>(d + k);
    const V a_h = load<V>(h + k1) - h0, a_v = load<V>(v + k1) - v0, a_d = load<V>(d + k1) - d0;
    const V b_h = load<V>(h + k3) - h0, b_v = load<V>(v + k3) - v0, b_d = load<V>(d + k3) - d0;
    const V normal_depth = a_h * b_v - b_h * a_v;
    const V normal_horiz = b_d * a_v - a_d * b_v;
    const V normal_vert = a_d * b_h - a_h * b_d;
    depth = normal_depth;
    squares = normal_horiz * normal_horiz + (normal_vert * normal_vert + normal_depth * normal_depth);
}

// shade_facet on a lane's worth of cells k, k + 1, ... at a time, while a
// whole one is left before `end`; returns the first cell not done.  Each
// lane does shade_facet's operations in its order (magnitude only clears
// the sign, as fabs does); a zero length is made a value of 0, which
// truncates to the 0 that shade_facet gives for it, and the rest is
// truncate_to_int16 and the change of 64 to 63 on each lane.
template <typename V>
int shade_lanes(int k, int end, int y_divisions)
{
    std::int16_t* const shades = cell_shade;
    const V sixty_four = splat<V>(64.0), zero = splat<V>(0.0);
    for (; k + lanes<V> <= end; k += lanes<V>) {
        V normal_depth, squares;
        normal_lanes(k, y_divisions, normal_depth, squares);
        const V length = square_root(squares);
        const V value = magnitude(normal_depth) / length * sixty_four;
        store_shades(shades + k, clamp_for_int16(length == zero ? zero : value));
    }
    return k;
}
#endif

// shade_lanes in single precision where that gives the same shades, two
// lane-fuls of cells at a time; the cells where it might not go the double
// way.  Returns the first cell not done.
//
// The normal and the sum S under the square root are shade_lanes's, in
// double precision.  Its shade is trunc(w), w = fl(fl(|n| / fl(sqrt(S))) 64),
// and w is within 3 u of v = 64 |n| / sqrt(S) relatively (u = 2^-53), the
// exact quotient of the two doubles, with v <= 64 (1 + 2 u) since S is at
// least fl(n^2) rounded twice more.  Here S and |n| are rounded to floats
// (S tested to lie in 2^-120 .. 2^120, so that it stays normal) and the
// square root, quotient and product by 64 taken in single precision, each
// correctly rounded: v' = fl(fl(|n|') / fl(sqrt(S'))) 64 is within 4 u' of v
// relatively (u' = 2^-24), or where |n| is too small for a normal float
// both v and v' are below 2^-60.  So |v' - w| < 65 * 2^-22 + 2^-45 < 2^-15.
// Where trunc(v' - m) = trunc(v' + m), m = 2^-14 (each rounded by at most
// 2^-18 below 65), no whole number lies within 2^-15 of v' unless v' < m,
// where both truncate to 0; so trunc(v') = trunc(w), which is at most 64,
// and 63 where it is 64.  NaN, infinite and zero sums fail the range test.
template <typename V>
int shade_lanes_quick(int k, int end, int y_divisions)
{
    using Floats = decltype(narrow(V{}, V{}));
    using Ints = decltype(truncate_floats(Floats{}));
    // 32-bit integer lanes, as a comparison of Floats gives them.
    using Words = decltype(Floats{} < Floats{});
    std::int16_t* const shades = cell_shade;
    constexpr int cells = 2 * lanes<V>;
    const float margin = 0x1p-14f, smallest = 0x1p-120f, largest = 0x1p120f;
    for (; k + cells <= end; k += cells) {
        V depth[2], squares[2];
        normal_lanes(k, y_divisions, depth[0], squares[0]);
        normal_lanes(k + lanes<V>, y_divisions, depth[1], squares[1]);
        const Floats s = narrow(squares[0], squares[1]);
        const Floats value = narrow(magnitude(depth[0]), magnitude(depth[1])) / square_root(s) * 64.0f;
        const Ints truncated = truncate_floats(value);
        const Words below = reinterpret_cast<Words>(truncate_floats(value - margin));
        const Words above = reinterpret_cast<Words>(truncate_floats(value + margin));
        const Ints clear = reinterpret_cast<Ints>((below == above) & (s > smallest) & (s < largest));
        if (every_lane_set(clear))
            store_truncated_shades(shades + k, truncated);
        else
            shade_lanes<V>(k, k + cells, y_divisions);
    }
    return shade_lanes<V>(k, end, y_divisions);
}

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int pixels_wide(int n) { return pixel_lanes<Pair>(pixel_lanes<Quad>(0, n), n); }

__attribute__((target("avx2"), flatten)) int shades_wide(int end, int y_divisions)
{
    return shade_lanes<Pair>(shade_lanes_quick<Quad>(0, end, y_divisions), end, y_divisions);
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
    k = shade_lanes_quick<Pair>(k, end, y_divisions);
#endif
    // The last few by shade_facet itself, the facet record kept as it was.
    const Facet kept = facet;
    for (; k < end; ++k) {
        load_corner(0, k);
        load_corner(1, k + y_divisions);
        load_corner(3, k + 1);
        shade_facet();
        cell_shade[k] = facet.shade;
    }
    facet = kept;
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
