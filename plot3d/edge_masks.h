// The small facets' tables: every edge of a facet within 8 x 8 pixels as
// masks of 16-bit rows, made once from the canvas's own line routine.
#pragma once

#include <cstdint>

// A small facet's corners lie within 8 columns and 8 rows.  Its mask is
// eight 16-bit lanes, one a row from the box's top row, bit c of a lane
// for column c from the box's left column, which is a multiple of 8.
constexpr int box_size = 8;
constexpr int box_width = 16;
constexpr int max_run = box_size - 1;
constexpr int runs = 2 * max_run + 1;

// An edge's masks, by its runs from its first corner to its second (-7..7
// columns and rows), in the frame of its own bounding box: row 0 its upper
// end's row, column 0 its left end's column.
//   right: on each row the edge crosses, the columns from its crossing to
//     15, the last of the box;
//   outline: the pixels of its line and its crossings.
// Each comes after eight lanes of zeros, so that a load from 2 dy bytes
// before it gives its rows dy rows lower, with zeros above.
struct EdgeMasks {
    std::uint16_t zeros_before_right[8];
    std::uint16_t right[8];
    std::uint16_t zeros_before_outline[8];
    std::uint16_t outline[8];
};
// One more, of zeros, so that four rows read from past the last one's
// outline stay in the table (see draw_tall).
extern EdgeMasks edge_masks[runs * runs + 1];
extern bool tables_ready;

void prepare_tables();
