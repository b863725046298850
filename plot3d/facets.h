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
// Grid point k's place in view space as corner c of the facet record.
void load_corner(int c, int k);

// Each grid point's pixel and each cell's grey for the view being drawn, by
// index (a point is a corner of up to four cells, so each is worked out
// once), for grids of up to 8,192 points.
// point_xy holds point k's column at 2 k and its row at 2 k + 1.
extern std::int16_t point_xy[];
extern std::int16_t cell_shade[];

// The steps of draw_facets: every grid point's pixel; every cell's shade;
// what drawing each cell in one go needs, when it is small and on the
// screen; and a facet drawn in one go when it is (false, nothing drawn,
// otherwise): the facet record's corners and shade, or cell k's as the
// steps before left them, its corners then left in the facet record when
// it is not drawn.
void grid_to_pixels();
void shade_cells();
void describe_small_cells();
bool draw_small_facet();
bool draw_small_cell(int k);
// fill_facet and outline_facet for the facet record in one go when it is
// no wider than 8 columns, has its corners on the screen and does not fold
// over; false, nothing drawn, otherwise.
bool draw_narrow_facet();
// The same for a facet within 30 columns (from the leftmost, or from 32
// before the screen's right edge), of any height.
bool draw_medium_facet();
// fill_facet's pixels for the facet record, for corners anywhere, worked
// out in integers and written as rows; the canvas's colour, which
// outline_facet sets after it, is left alone.
void fill_facet_by_rows();
// outline_facet's pixels for the facet record when every corner is on the
// machine's screen, leaving the canvas's colour and position alone; false,
// nothing drawn, otherwise.
bool outline_facet_on_screen();
// fill_facet's and outline_facet's pixels together for a facet record
// whose corners meet in two pairs (a segment) on the program's screen;
// false, nothing drawn, for any other.
bool draw_segment_facet();
// Every cell in painting order, each small one in one go and the others by
// draw_narrow_facet, draw_segment_facet, draw_medium_facet (with AVX2 and
// AVX-512 draw_medium_facet before draw_narrow_facet) or else
// fill_facet_by_rows and outline_facet_on_screen (outline_facet where that
// refuses); the cell index of the last, or -1 when there is none.
int paint_cells();
