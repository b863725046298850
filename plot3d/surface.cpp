// The surface and the first phase of a view: sampling it on the grid and
// turning every point into view coordinates.
#include <cmath>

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
