// What drawing each small facet needs, worked out for the cells of a view
// before any is drawn, and the tests that choose which facets are small.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plot3d/edge_masks.h"
#include "plot3d/facets.h"
#include "plot3d/plot_state.h"
#include "plot3d/services.h"

// Cell k's corners from point_xy: points k, k + y_divisions, the one after
// it, and k + 1.
inline void cell_corners(int k, int (&x)[4], int (&y)[4])
{
    const int y_divisions = plot_setup.y_divisions;
#if defined(__SSE2__)
    // Each point's column and row as one 32-bit lane, two points in each
    // load: points 0 and 3, then 1 and 2, put in order; then the columns
    // and the rows apart, each sign-extended.
    const __m128i near = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(point_xy + 2 * k));
    const __m128i far = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(point_xy + 2 * (k + y_divisions)));
    const __m128i points = _mm_shuffle_epi32(_mm_unpacklo_epi64(near, far), _MM_SHUFFLE(1, 3, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x), _mm_srai_epi32(_mm_slli_epi32(points, 16), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm_srai_epi32(points, 16));
#else
    const int corner_point[4] = {k, k + y_divisions, k + y_divisions + 1, k + 1};
    for (int c = 0; c < 4; ++c) {
        x[c] = point_xy[2 * corner_point[c]];
        y[c] = point_xy[2 * corner_point[c] + 1];
    }
#endif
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
extern SmallCell small_cells[cell_capacity];

inline int screen_limit_x() { return max_pixel_x < pc::screen_width - 1 ? max_pixel_x : pc::screen_width - 1; }
inline int screen_limit_y() { return max_pixel_y < pc::screen_height - 1 ? max_pixel_y : pc::screen_height - 1; }

// Whether the rises of a facet's edges alternate in sign (see
// draw_described).
inline bool folds(const int (&y)[4])
{
    int rise[4];
    for (int e = 0; e < 4; ++e) rise[e] = y[(e + 1) % 4] - y[e];
    return (rise[0] < 0 && rise[1] > 0 && rise[2] < 0 && rise[3] > 0) || (rise[0] > 0 && rise[1] < 0 && rise[2] > 0 && rise[3] < 0);
}

// The box's left column for a facet whose leftmost is min_x.
inline int box_left(int min_x) { return (min_x & ~7) < pc::screen_width - box_width ? (min_x & ~7) : pc::screen_width - box_width; }

// The columns and rows that a facet's corners span.
struct CornerBounds {
    int min_x, max_x, min_y, max_y;
};

inline CornerBounds bounds_of(const int (&x)[4], const int (&y)[4])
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
inline bool narrow_on_screen(const CornerBounds& b)
{
    return b.min_x >= 0 && b.min_y >= 0 && b.max_x <= screen_limit_x() && b.max_y <= screen_limit_y() &&
           b.max_x - b.min_x <= max_run;
}

// The facet record's corners.
inline void facet_corners(int (&x)[4], int (&y)[4])
{
    for (int c = 0; c < 4; ++c) x[c] = facet.corner_x[c], y[c] = facet.corner_y[c];
}

// The facet record's corners made x, y.
inline void set_facet_corners(const int (&x)[4], const int (&y)[4])
{
    for (int c = 0; c < 4; ++c) {
        facet.corner_x[c] = static_cast<std::int16_t>(x[c]);
        facet.corner_y[c] = static_cast<std::int16_t>(y[c]);
    }
}

// A facet with corners x[c], y[c], the plain way; the fields other than
// small are left 0 when it is not drawn this way.
//
// It is drawn this way when its corners lie in 8 columns and 8 rows, on the
// screen, and it does not fold (see draw_described).  The box's left
// column is a multiple of 8 and its 16 columns lie on the screen, its 8
// rows too; every pixel of the facet is in it.
SmallCell describe(const int (&x)[4], const int (&y)[4]);
