/*
 * Computes and paints one view in four phases that share the global grid arrays and must run in
 * order. The first turns the surface into depth, horizontal and vertical coordinates and records
 * their extents, from which the second places the eye and projects the points. The third sorts the
 * cells by distance, moving only the keys and cell indices, so the coordinates stay indexed by
 * cell. The last walks the sorted cells and paints their facets.
 */
#include "plot3d/plain/plain_view.h"

#include <cmath>
#include <cstdint>

#include "plot3d/facets.h"
#include "plot3d/plot_state.h"
#include "plot3d/surface.h"

void plain_evaluate_grid()
{
    // atan(1) is the angle of 45 degrees, and the factor is 1/45, which gives radians per degree.
    const double deg_to_rad = std::atan(1.0) * 0.022222222222222223;
    const double tilt = deg_to_rad * view_angles.tilt_deg;
    const double cos_tilt = std::cos(tilt);
    const double sin_tilt = std::sin(tilt);
    const double rotation = view_angles.rotation_deg * deg_to_rad;
    const double cos_rot = std::cos(rotation), sin_rot = std::sin(rotation);
    // Dividing by the number of divisions leaves the last sample one step short of x_max: -1 to 1
    // in 4 divisions samples -1, -0.5, 0 and 0.5.
    const double x_step = (plot_setup.x_max - plot_setup.x_min) / plot_setup.x_divisions;
    const double y_step = (plot_setup.y_max - plot_setup.y_min) / plot_setup.y_divisions;
    {
        const double x = plot_setup.x_min, y = plot_setup.y_min, z = surface_z(x, y);
        const double rotated_x = x * cos_rot + y * sin_rot;
        const double horiz = y * cos_rot - x * sin_rot;
        const double vert = z * cos_tilt - rotated_x * sin_tilt;
        // The extents start from the first grid point, not from zero, which might lie outside the
        // surface's real range.
        view_extents = {rotated_x * cos_tilt + z * sin_tilt, horiz, horiz, vert, vert};
    }
    double x = plot_setup.x_min;
    int k = 0;
    for (int i = 0; i < plot_setup.x_divisions; ++i) {
        double y = plot_setup.y_min;
        for (int j = 0; j < plot_setup.y_divisions; ++j) {
            const double z = surface_z(x, y);
            const double rotated_x = x * cos_rot + y * sin_rot;
            const double horiz = y * cos_rot - x * sin_rot;
            const double depth = rotated_x * cos_tilt + z * sin_tilt;
            const double vert = z * cos_tilt - rotated_x * sin_tilt;
            surface_grid.sort_i[k] = static_cast<std::int16_t>(i);
            surface_grid.sort_j[k] = static_cast<std::int16_t>(j);
            surface_grid.horiz[k] = horiz;
            surface_grid.depth[k] = depth;
            surface_grid.vert[k] = vert;
            if (depth > view_extents.depth_max) view_extents.depth_max = depth;
            if (horiz < view_extents.horiz_min) view_extents.horiz_min = horiz;
            if (horiz > view_extents.horiz_max) view_extents.horiz_max = horiz;
            if (vert < view_extents.vert_min) view_extents.vert_min = vert;
            if (vert > view_extents.vert_max) view_extents.vert_max = vert;
            // Repeated addition rounds differently from y_min + j * y_step, so changing it could
            // alter the last bits of the results.
            y = y + y_step;
            ++k;
        }
        x = x + x_step;
    }
}

void plain_adjust_perspective()
{
    const double horiz_range = view_extents.horiz_max - view_extents.horiz_min;
    const double vert_range = view_extents.vert_max - view_extents.vert_min;
    const double reach = horiz_range > vert_range ? horiz_range : vert_range;
    // The eye stands two reaches in front of the nearest point, so eye_depth - d stays positive
    // below. With ranges 3 and 2 and depth_max 1, the eye is at 7 and the plane 6 away: a point at
    // depth 1 keeps its place, and one at -5 has its offsets from the middle halved.
    const double eye_depth = 2.0 * reach + view_extents.depth_max;
    const int n = grid_points();
    if (horiz_range > vert_range || view_extents.vert_min != view_extents.vert_max) {
        const double horiz_mid = (view_extents.horiz_min + view_extents.horiz_max) * 0.5;
        const double vert_mid = (view_extents.vert_min + view_extents.vert_max) * 0.5;
        const double plane_distance = eye_depth - view_extents.depth_max;
        for (int k = 0; k < n; ++k) {
            const double d = surface_grid.depth[k];
            const double dh = surface_grid.horiz[k] - horiz_mid;
            const double dv = surface_grid.vert[k] - vert_mid;
            const double dd = d - eye_depth;
            // From here on depth holds the distance from the eye, so the divisions below use the
            // saved d.
            surface_grid.depth[k] = std::sqrt(dh * dh + dv * dv + dd * dd);
            surface_grid.horiz[k] = dh / (eye_depth - d) * plane_distance + horiz_mid;
            surface_grid.vert[k] = dv / (eye_depth - d) * plane_distance + vert_mid;
        }
    }
    for (int k = 0; k < n; ++k) surface_grid.sort_key[k] = surface_grid.depth[k];
}

namespace {

// The key and both indices move together, so that each key stays with its cell.
void swap_entries(int a, int b)
{
    const double key = surface_grid.sort_key[a];
    const std::int16_t i = surface_grid.sort_i[a], j = surface_grid.sort_j[a];
    surface_grid.sort_key[a] = surface_grid.sort_key[b];
    surface_grid.sort_i[a] = surface_grid.sort_i[b];
    surface_grid.sort_j[a] = surface_grid.sort_j[b];
    surface_grid.sort_key[b] = key;
    surface_grid.sort_i[b] = i;
    surface_grid.sort_j[b] = j;
}

// The entry at hole sinks while a child has a strictly smaller key, the
// left child winning a tie.
void sift_down(int hole, int heap_last)
{
    const double* key = surface_grid.sort_key;
    for (;;) {
        int child = 2 * hole + 1;
        if (child > heap_last) return;
        // The first test keeps the right child inside the heap, since entries past heap_last are
        // already sorted.
        if (child < heap_last && key[child + 1] < key[child]) ++child;
        if (key[child] >= key[hole]) return;
        swap_entries(hole, child);
        hole = child;
    }
}

} // namespace

// A min-heap built from the middle down, then its top swapped to the end of
// the shrinking heap: the largest key first.
void plain_sort_by_distance()
{
    const int n = grid_points();
    // Entries from n / 2 on have no children: with 6 entries the work starts at 2, whose only
    // child is 5.
    for (int start = n / 2 - 1; start >= 0; --start) sift_down(start, n - 1);
    // Keys 3, 1, 2 form the heap 1, 3, 2; moving the top to the end gives 2, 3, 1, and the next
    // swap gives 3, 2, 1.
    for (int heap_last = n - 1; heap_last > 0; --heap_last) {
        swap_entries(0, heap_last);
        sift_down(0, heap_last - 1);
    }
}

// Paints the farthest cells first, so that nearer facets cover them.
void plain_draw_facets()
{
    for (int m = 0; m < grid_points(); ++m) {
        const int i = surface_grid.sort_i[m];
        const int j = surface_grid.sort_j[m];
        // The last row and column have no further neighbour to span, so a 4 by 3 grid gives 6
        // facets.
        if (i < plot_setup.x_divisions - 1 && j < plot_setup.y_divisions - 1) draw_facet(i, j);
    }
}
