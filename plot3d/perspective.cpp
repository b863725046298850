// The second phase of a view: a one-point perspective from an eye in front
// of the nearest point, projecting onto the plane of the nearest depth.
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plot3d/plot_state.h"

void adjust_perspective()
{
    const double horiz_range = view_extents.horiz_max - view_extents.horiz_min;
    const double vert_range = view_extents.vert_max - view_extents.vert_min;
    const double reach = horiz_range > vert_range ? horiz_range : vert_range;
    const double eye_depth = 2.0 * reach + view_extents.depth_max;
    const int n = grid_points();

    // When every point shares one place in the picture plane there is
    // nothing to project, and the eye would stand on the points.
    if (horiz_range > vert_range || view_extents.vert_min != view_extents.vert_max) {
        const double horiz_mid = (view_extents.horiz_min + view_extents.horiz_max) * 0.5;
        const double vert_mid = (view_extents.vert_min + view_extents.vert_max) * 0.5;
        const double plane_distance = eye_depth - view_extents.depth_max;
        int k = 0;
#if defined(__SSE2__)
        // Two points at a time: the operations below, in their order, each
        // an IEEE double operation in either form (sqrt included), so each
        // lane's result is the loop's.
        const __m128d eye = _mm_set1_pd(eye_depth), plane = _mm_set1_pd(plane_distance);
        const __m128d h_mid = _mm_set1_pd(horiz_mid), v_mid = _mm_set1_pd(vert_mid);
        for (; k + 2 <= n; k += 2) {
            const __m128d d = _mm_loadu_pd(surface_grid.depth + k);
            const __m128d dh = _mm_sub_pd(_mm_loadu_pd(surface_grid.horiz + k), h_mid);
            const __m128d dv = _mm_sub_pd(_mm_loadu_pd(surface_grid.vert + k), v_mid);
            const __m128d dd = _mm_sub_pd(d, eye);
            const __m128d distance =
                _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(dh, dh), _mm_mul_pd(dv, dv)), _mm_mul_pd(dd, dd)));
            const __m128d ahead = _mm_sub_pd(eye, d);
            _mm_storeu_pd(surface_grid.depth + k, distance);
            _mm_storeu_pd(surface_grid.horiz + k, _mm_add_pd(_mm_mul_pd(_mm_div_pd(dh, ahead), plane), h_mid));
            _mm_storeu_pd(surface_grid.vert + k, _mm_add_pd(_mm_mul_pd(_mm_div_pd(dv, ahead), plane), v_mid));
        }
#endif
        for (; k < n; ++k) {
            const double d = surface_grid.depth[k];
            const double h = surface_grid.horiz[k];
            const double v = surface_grid.vert[k];
            const double dh = h - horiz_mid;
            const double dv = v - vert_mid;
            const double dd = d - eye_depth;
            surface_grid.depth[k] = std::sqrt(dh * dh + dv * dv + dd * dd);
            surface_grid.horiz[k] = dh / (eye_depth - d) * plane_distance + horiz_mid;
            surface_grid.vert[k] = dv / (eye_depth - d) * plane_distance + vert_mid;
        }
    }

    for (int k = 0; k < n; ++k) surface_grid.sort_key[k] = surface_grid.depth[k];
}
