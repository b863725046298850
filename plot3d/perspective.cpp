// The second phase of a view: a one-point perspective from an eye in front
// of the nearest point, projecting onto the plane of the nearest depth.
#include <cmath>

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
        for (int k = 0; k < n; ++k) {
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
