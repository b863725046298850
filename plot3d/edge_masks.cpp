#include "plot3d/edge_masks.h"

#include "pc/line_walk.h"

namespace {

// floor(p / q) for q != 0.
constexpr int floor_divide(int p, int q)
{
    const int quotient = p / q;
    return p % q != 0 && (p < 0) != (q < 0) ? quotient - 1 : quotient;
}

// An edge's line and fill in the frame of its own bounding box: the line
// walked from its first corner, (first_x, first_y) in the box, run columns
// and rise rows on; row r of outline gets bit c for each pixel at column c,
// and right[r] the columns from the fill's crossing on, on the rows the
// fill crosses, 0 < r <= rows.  fill_facet's row test is low < row <= high,
// and its crossing there x0 + floor(run (row - y0) / rise) (see
// draw_described).
template <typename Row>
constexpr void make_edge(int run, int rise, int first_x, int first_y, int rows, Row* right, Row* outline)
{
    pc::walk_line(first_x, first_y, first_x + run, first_y + rise,
                  [outline](int x, int y) { outline[y] = static_cast<Row>(outline[y] | Row{1} << x); });
    for (int r = 1; r <= rows; ++r) {
        const int column = first_x + floor_divide(run * (r - first_y), rise);
        right[r] = static_cast<Row>(static_cast<Row>(~Row{}) << column);
        outline[r] = static_cast<Row>(outline[r] | Row{1} << column);
    }
}

constexpr FacetTables make_facet_tables()
{
    FacetTables tables{};
    for (int run = -max_run; run <= max_run; ++run) {
        for (int rise = -max_run; rise <= max_run; ++rise) {
            EdgeMasks& masks = tables.edge_masks[(run + max_run) * runs + rise + max_run];
            const int height = rise < 0 ? -rise : rise;
            make_edge(run, rise, run < 0 ? -run : 0, rise < 0 ? -rise : 0, height, masks.right, masks.outline);
        }
    }
    // Each medium entry's rows k = 0..rise, from its first corner's row;
    // the crossings are worked out on every row but the first, which the
    // table's caller drops where the edge does not cross it, and a level
    // edge has none.
    int next = 8;
    for (int run = -medium_run; run <= medium_run; ++run) {
        for (int rise = 0; rise <= medium_rise; ++rise) {
            tables.medium_entry[run + medium_run][rise] = next;
            std::uint32_t* const right = tables.medium_right + next;
            std::uint32_t* const outline = tables.medium_outline + next;
            const int left = run < 0 ? -run : 0;
            make_edge(run, rise, left, 0, rise, right, outline);
            if (rise > 0) {
                right[0] = ~0u << left;
                outline[0] |= 1u << left;
            }
            next += rise + 1;
        }
    }
    return tables;
}

} // namespace

constexpr FacetTables facet_tables = make_facet_tables();
