// The second phase of a view: a one-point perspective from an eye in front
// of the nearest point, projecting onto the plane of the nearest depth.
#include <cmath>

#include "plot3d/lanes.h"
#include "plot3d/plot_state.h"

namespace {

struct Projection {
    double eye_depth, plane_distance, horiz_mid, vert_mid;
};

// Point k projected, its distance from the eye also its sort key.
void project_point(const Projection& p, int k)
{
    const double d = surface_grid.depth[k];
    const double h = surface_grid.horiz[k];
    const double v = surface_grid.vert[k];
    const double dh = h - p.horiz_mid;
    const double dv = v - p.vert_mid;
    const double dd = d - p.eye_depth;
    const double distance = std::sqrt(dh * dh + dv * dv + dd * dd);
    surface_grid.depth[k] = distance;
    surface_grid.sort_key[k] = distance;
    surface_grid.horiz[k] = dh / (p.eye_depth - d) * p.plane_distance + p.horiz_mid;
    surface_grid.vert[k] = dv / (p.eye_depth - d) * p.plane_distance + p.vert_mid;
}

#if defined(PLOT3D_LANES)
// project_point on a lane's worth of points at a time from k on, while a
// whole one is left; returns the first point not done.  Each lane does
// project_point's operations in its order, sqrt and the two divisions
// included, so each value is the one point-by-point loop's.
template <typename V>
int project_lanes(const Projection& p, int k, int n)
{
    double* const depth = surface_grid.depth;
    double* const sort_key = surface_grid.sort_key;
    double* const horiz = surface_grid.horiz;
    double* const vert = surface_grid.vert;
    const V eye = splat<V>(p.eye_depth), plane = splat<V>(p.plane_distance);
    const V horiz_mid = splat<V>(p.horiz_mid), vert_mid = splat<V>(p.vert_mid);
    for (; k + lanes<V> <= n; k += lanes<V>) {
        const V d = load<V>(depth + k);
        const V dh = load<V>(horiz + k) - horiz_mid;
        const V dv = load<V>(vert + k) - vert_mid;
        const V dd = d - eye;
        const V distance = square_root(dh * dh + dv * dv + dd * dd);
        const V ahead = eye - d;
        store(depth + k, distance);
        store(sort_key + k, distance);
        store(horiz + k, dh / ahead * plane + horiz_mid);
        store(vert + k, dv / ahead * plane + vert_mid);
    }
    return k;
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int project_wide(const Projection& p, int n)
{
    return project_lanes<Pair>(p, project_lanes<Quad>(p, 0, n), n);
}
#endif

} // namespace

void adjust_perspective()
{
    const double horiz_range = view_extents.horiz_max - view_extents.horiz_min;
    const double vert_range = view_extents.vert_max - view_extents.vert_min;
    const double reach = horiz_range > vert_range ? horiz_range : vert_range;
    const double eye_depth = 2.0 * reach + view_extents.depth_max;
    const int n = grid_points();

    // When every point shares one place in the picture plane there is
    // nothing to project, and the eye would stand on the points.
    if (!(horiz_range > vert_range || view_extents.vert_min != view_extents.vert_max)) {
        for (int k = 0; k < n; ++k) surface_grid.sort_key[k] = surface_grid.depth[k];
        return;
    }
    const Projection p{eye_depth, eye_depth - view_extents.depth_max,
                       (view_extents.horiz_min + view_extents.horiz_max) * 0.5,
                       (view_extents.vert_min + view_extents.vert_max) * 0.5};
    int k = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) k = project_wide(p, n);
#endif
#if defined(PLOT3D_LANES)
    k = project_lanes<Pair>(p, k, n);
#endif
    for (; k < n; ++k) project_point(p, k);
}
