#include "plot3d/small_cells.h"

#include <cstddef>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "plot3d/lanes.h"

alignas(16) SmallCell small_cells[cell_capacity];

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

#if defined(__SSE2__)
namespace {

#if defined(PLOT3D_WIDE_LANES)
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

} // namespace
#endif

void describe_small_cells()
{
#if defined(__SSE2__)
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
