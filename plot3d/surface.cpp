// The surface and the first phase of a view: sampling it on the grid and
// turning every point into view coordinates.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plot3d/plot_state.h"
#include "plot3d/surface.h"

double surface_z(double x, double y)
{
    const double r2 = y * y + x * x;
    const double c = std::cos(7.0 * std::sqrt(r2));
    return c * c / (30.0 * r2 + 1.0) * 2.0;
}

namespace {

struct ViewTurn {
    double cos_tilt, sin_tilt, cos_rot, sin_rot;
};

struct ViewPoint {
    double depth, horiz, vert;
};

// Rotation about z, then the tilt about the rotated y (the horiz axis).
ViewPoint to_view(const ViewTurn& turn, double x, double y, double z)
{
    const double rotated_x = x * turn.cos_rot + y * turn.sin_rot;
    ViewPoint point;
    point.horiz = y * turn.cos_rot - x * turn.sin_rot;
    point.depth = rotated_x * turn.cos_tilt + z * turn.sin_tilt;
    point.vert = z * turn.cos_tilt - rotated_x * turn.sin_tilt;
    return point;
}

void widen_extents(const ViewPoint& point)
{
    if (point.depth > view_extents.depth_max) view_extents.depth_max = point.depth;
    if (point.horiz < view_extents.horiz_min) view_extents.horiz_min = point.horiz;
    if (point.horiz > view_extents.horiz_max) view_extents.horiz_max = point.horiz;
    if (point.vert < view_extents.vert_min) view_extents.vert_min = point.vert;
    if (point.vert > view_extents.vert_max) view_extents.vert_max = point.vert;
}

} // namespace

namespace {

// The most points the dialogue lets a grid have, and the passes' scratch.
constexpr int pass_capacity = 8192;
double column_x[pass_capacity];
double row_y[pass_capacity];
double radius_squared[pass_capacity];
double ripple[pass_capacity];
int row_twin[pass_capacity];
int column_twin[pass_capacity];

// twin[i]: the first index whose square has the same bits as values[i]'s
// (i itself when none before it has).  A range symmetric about 0 has its
// squares in pairs, as -1..1 in steps of a power of two does exactly.
void find_twins(const double* values, int count, int* twin)
{
    static std::pair<std::uint64_t, int> keyed[pass_capacity];
    for (int i = 0; i < count; ++i) {
        const double square = values[i] * values[i];
        std::uint64_t bits;
        std::memcpy(&bits, &square, sizeof bits);
        keyed[i] = {bits, i};
    }
    std::sort(keyed, keyed + count);
    for (int m = 0; m < count; ++m)
        twin[keyed[m].second] = m > 0 && keyed[m].first == keyed[m - 1].first ? twin[keyed[m - 1].second] : keyed[m].second;
}

// The grid's coordinates, each point's x^2 + y^2 and 7 sqrt of it, its
// cosine, and then its view coordinates, each pass over every point.  Each
// value comes from the same operations in the same order as surface_z and
// to_view, and every y of a row is the same running sum, so the arrays are
// the point-by-point loop's; SSE2 double operations, sqrt among them, are
// the IEEE operations of their scalar forms, and cos is libm's for each
// point.
void evaluate_in_passes(const ViewTurn& turn, double x_step, double y_step)
{
    const int x_divisions = plot_setup.x_divisions;
    const int y_divisions = plot_setup.y_divisions;
    const int n = x_divisions * y_divisions;
    double x = plot_setup.x_min;
    for (int i = 0; i < x_divisions; ++i) {
        column_x[i] = x;
        x = x + x_step;
    }
    double y = plot_setup.y_min;
    for (int j = 0; j < y_divisions; ++j) {
        row_y[j] = y;
        y = y + y_step;
    }

    for (int i = 0; i < x_divisions; ++i) {
        const double xi = column_x[i];
        double* r2 = radius_squared + i * y_divisions;
        double* arg = ripple + i * y_divisions;
        int j = 0;
#if defined(__SSE2__)
        const __m128d xx = _mm_mul_pd(_mm_set1_pd(xi), _mm_set1_pd(xi));
        const __m128d seven = _mm_set1_pd(7.0);
        for (; j + 2 <= y_divisions; j += 2) {
            const __m128d yj = _mm_loadu_pd(row_y + j);
            const __m128d sum = _mm_add_pd(_mm_mul_pd(yj, yj), xx);
            _mm_storeu_pd(r2 + j, sum);
            _mm_storeu_pd(arg + j, _mm_mul_pd(seven, _mm_sqrt_pd(sum)));
        }
#endif
        for (; j < y_divisions; ++j) {
            r2[j] = row_y[j] * row_y[j] + xi * xi;
            arg[j] = 7.0 * std::sqrt(r2[j]);
        }
    }
    // cos for each point, once for each distinct argument that the grid's
    // symmetry shows: where a column's x^2 or a row's y^2 has the same bits
    // as an earlier one's, so has x^2 + y^2, 7 sqrt of it and its cosine,
    // which is then copied from there.
    find_twins(column_x, x_divisions, row_twin);
    find_twins(row_y, y_divisions, column_twin);
    for (int i = 0; i < x_divisions; ++i) {
        double* row = ripple + i * y_divisions;
        if (row_twin[i] != i) {
            std::memcpy(row, ripple + row_twin[i] * y_divisions, sizeof(double) * static_cast<std::size_t>(y_divisions));
            continue;
        }
        for (int j = 0; j < y_divisions; ++j) row[j] = column_twin[j] != j ? row[column_twin[j]] : std::cos(row[j]);
    }

    for (int i = 0; i < x_divisions; ++i) {
        const double xi = column_x[i];
        const int row = i * y_divisions;
        int j = 0;
#if defined(__SSE2__)
        const __m128d x2 = _mm_set1_pd(xi);
        const __m128d cos_rot = _mm_set1_pd(turn.cos_rot), sin_rot = _mm_set1_pd(turn.sin_rot);
        const __m128d cos_tilt = _mm_set1_pd(turn.cos_tilt), sin_tilt = _mm_set1_pd(turn.sin_tilt);
        const __m128d thirty = _mm_set1_pd(30.0), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
        const __m128d x_cos = _mm_mul_pd(x2, cos_rot), x_sin = _mm_mul_pd(x2, sin_rot);
        for (; j + 2 <= y_divisions; j += 2) {
            const int k = row + j;
            const __m128d yj = _mm_loadu_pd(row_y + j);
            const __m128d c = _mm_loadu_pd(ripple + k);
            const __m128d r2 = _mm_loadu_pd(radius_squared + k);
            const __m128d z = _mm_mul_pd(_mm_div_pd(_mm_mul_pd(c, c), _mm_add_pd(_mm_mul_pd(thirty, r2), one)), two);
            const __m128d rotated_x = _mm_add_pd(x_cos, _mm_mul_pd(yj, sin_rot));
            _mm_storeu_pd(surface_grid.horiz + k, _mm_sub_pd(_mm_mul_pd(yj, cos_rot), x_sin));
            _mm_storeu_pd(surface_grid.depth + k, _mm_add_pd(_mm_mul_pd(rotated_x, cos_tilt), _mm_mul_pd(z, sin_tilt)));
            _mm_storeu_pd(surface_grid.vert + k, _mm_sub_pd(_mm_mul_pd(z, cos_tilt), _mm_mul_pd(rotated_x, sin_tilt)));
        }
#endif
        for (; j < y_divisions; ++j) {
            const int k = row + j;
            const double c = ripple[k];
            const double z = c * c / (30.0 * radius_squared[k] + 1.0) * 2.0;
            const ViewPoint point = to_view(turn, xi, row_y[j], z);
            surface_grid.horiz[k] = point.horiz;
            surface_grid.depth[k] = point.depth;
            surface_grid.vert[k] = point.vert;
        }
        for (j = 0; j < y_divisions; ++j) {
            surface_grid.sort_i[row + j] = static_cast<std::int16_t>(i);
            surface_grid.sort_j[row + j] = static_cast<std::int16_t>(j);
        }
    }

    // The extents in the points' order, as the one loop widens them.
    for (int k = 0; k < n; ++k)
        widen_extents({surface_grid.depth[k], surface_grid.horiz[k], surface_grid.vert[k]});
}

} // namespace

void evaluate_grid()
{
    const double deg_to_rad = std::atan(1.0) * 0.022222222222222223;
    ViewTurn turn;
    const double tilt = deg_to_rad * view_angles.tilt_deg;
    turn.cos_tilt = std::cos(tilt);
    turn.sin_tilt = std::sin(tilt);
    const double rotation = view_angles.rotation_deg * deg_to_rad;
    turn.cos_rot = std::cos(rotation);
    turn.sin_rot = std::sin(rotation);

    const ViewPoint first = to_view(turn, plot_setup.x_min, plot_setup.y_min, surface_z(plot_setup.x_min, plot_setup.y_min));
    view_extents = {first.depth, first.horiz, first.horiz, first.vert, first.vert};

    const double x_step = (plot_setup.x_max - plot_setup.x_min) / plot_setup.x_divisions;
    const double y_step = (plot_setup.y_max - plot_setup.y_min) / plot_setup.y_divisions;
    if (grid_points() <= pass_capacity) {
        evaluate_in_passes(turn, x_step, y_step);
        return;
    }

    // Running sums, not x_min + i * x_step: the grid's coordinates are what
    // repeated addition gives.
    double x = plot_setup.x_min;
    int k = 0;
    for (int i = 0; i < plot_setup.x_divisions; ++i) {
        double y = plot_setup.y_min;
        for (int j = 0; j < plot_setup.y_divisions; ++j) {
            const double z = surface_z(x, y);
            surface_grid.sort_i[k] = static_cast<std::int16_t>(i);
            surface_grid.sort_j[k] = static_cast<std::int16_t>(j);
            const ViewPoint point = to_view(turn, x, y, z);
            surface_grid.horiz[k] = point.horiz;
            surface_grid.depth[k] = point.depth;
            surface_grid.vert[k] = point.vert;
            widen_extents(point);
            y = y + y_step;
            ++k;
        }
        x = x + x_step;
    }
}
