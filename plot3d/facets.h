// The last phase of a view: every grid cell as one shaded, outlined
// quadrilateral, farthest first.
#pragma once

#include <cstdint>

// One cell being drawn.  Corner c is grid point (i, j), (i + 1, j),
// (i + 1, j + 1), (i, j + 1) for c = 0, 1, 2, 3; edge e runs from corner e
// to corner (e + 1) mod 4.
struct Facet {
    double corner_depth[4];
    double corner_horiz[4];
    double corner_vert[4];
    std::int16_t corner_x[4];
    std::int16_t corner_y[4];
    double normal_horiz;
    double normal_vert;
    double normal_depth;
    double normal_length;
    std::int16_t shade;
};

extern Facet facet;

void draw_facet(int i, int j);
void to_pixel(double h, double v, std::int16_t& x, std::int16_t& y);
void shade_facet();
void fill_facet();
void outline_facet();
