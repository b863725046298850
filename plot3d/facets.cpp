#include "plot3d/facets.h"

#include <cmath>

#include "plot3d/plot_state.h"
#include "plot3d/services.h"

Facet facet;

void to_pixel(double h, double v, std::int16_t& x, std::int16_t& y)
{
    x = truncate_to_int16((h - view_extents.horiz_min) * screen_fit.aspect * screen_fit.scale + screen_fit.offset_x);
    y = truncate_to_int16(screen_fit.max_y - (v - view_extents.vert_min) * screen_fit.scale + screen_fit.offset_y);
}

// The grey of a facet from the angle between its normal and the depth axis:
// 63 facing the eye, 0 edge-on; both faces alike.
void shade_facet()
{
    const double a_h = facet.corner_horiz[1] - facet.corner_horiz[0];
    const double a_v = facet.corner_vert[1] - facet.corner_vert[0];
    const double a_d = facet.corner_depth[1] - facet.corner_depth[0];
    const double b_h = facet.corner_horiz[3] - facet.corner_horiz[0];
    const double b_v = facet.corner_vert[3] - facet.corner_vert[0];
    const double b_d = facet.corner_depth[3] - facet.corner_depth[0];
    facet.normal_depth = a_h * b_v - b_h * a_v;
    facet.normal_horiz = b_d * a_v - a_d * b_v;
    facet.normal_vert = a_d * b_h - a_h * b_d;
    facet.normal_length = std::sqrt(facet.normal_horiz * facet.normal_horiz +
                                    (facet.normal_vert * facet.normal_vert + facet.normal_depth * facet.normal_depth));
    if (facet.normal_length == 0.0) {
        facet.shade = 0;
        return;
    }
    facet.shade = truncate_to_int16(std::fabs(facet.normal_depth) / facet.normal_length * 64.0);
    if (facet.shade == 64) facet.shade = 63;
}

namespace {

void draw_span(int from, int to, int row)
{
    if (from > to) {
        const int swap = from;
        from = to;
        to = swap;
    }
    // Pixels off the screen would be skipped one by one; clipping first
    // draws the same pixels without walking a far-off span.
    if (from < 0) from = 0;
    if (to > max_pixel_x) to = max_pixel_x;
    set_color(facet.shade);
    fill_span(from, to, row);
}

} // namespace

// Row by row; on each row the edges' crossings pair up in the order the
// edges are visited, so a concave facet gets the spans of its edge pairs.
void fill_facet()
{
    int y_first = facet.corner_y[0];
    int y_last = facet.corner_y[0];
    for (int c = 1; c < 4; ++c) {
        if (facet.corner_y[c] < y_first) y_first = facet.corner_y[c];
        if (facet.corner_y[c] > y_last) y_last = facet.corner_y[c];
    }
    // Rows off the screen draw nothing.
    if (y_first < 0) y_first = 0;
    if (y_last > max_pixel_y) y_last = max_pixel_y;
    for (int scan_y = y_first; scan_y <= y_last; ++scan_y) {
        int pending = 0;
        int pending_x = 0;
        for (int e = 0; e < 4; ++e) {
            const int x0 = facet.corner_x[e], y0 = facet.corner_y[e];
            const int x1 = facet.corner_x[(e + 1) % 4], y1 = facet.corner_y[(e + 1) % 4];
            // The end with the smaller row is excluded, the other included.
            if (!((y0 < scan_y && scan_y <= y1) || (y1 < scan_y && scan_y <= y0))) continue;
            const int x = truncate_to_int16(static_cast<double>(x1 - x0) * static_cast<double>(scan_y - y0) /
                                                static_cast<double>(y1 - y0) +
                                            x0);
            if (pending == 0)
                pending_x = x;
            else
                draw_span(pending_x, x, scan_y);
            pending = 1 - pending;
        }
    }
}

void outline_facet()
{
    for (int e = 0; e < 4; ++e) {
        set_color(facet.shade);
        move_to(facet.corner_x[e], facet.corner_y[e]);
        line_to(facet.corner_x[(e + 1) % 4], facet.corner_y[(e + 1) % 4]);
    }
}

void draw_facet(int i, int j)
{
    const int k = i * plot_setup.y_divisions + j;
    const int corner_cell[4] = {k, k + plot_setup.y_divisions, k + plot_setup.y_divisions + 1, k + 1};
    for (int c = 0; c < 4; ++c) {
        facet.corner_depth[c] = surface_grid.depth[corner_cell[c]];
        facet.corner_horiz[c] = surface_grid.horiz[corner_cell[c]];
        facet.corner_vert[c] = surface_grid.vert[corner_cell[c]];
        to_pixel(facet.corner_horiz[c], facet.corner_vert[c], facet.corner_x[c], facet.corner_y[c]);
    }
    shade_facet();
    fill_facet();
    outline_facet();
}

void draw_facets()
{
    const int n = grid_points();
    for (int m = 0; m < n; ++m) {
        const int i = surface_grid.sort_i[m];
        if (i >= plot_setup.x_divisions - 1) continue;
        const int j = surface_grid.sort_j[m];
        if (j >= plot_setup.y_divisions - 1) continue;
        draw_facet(i, j);
    }
}
