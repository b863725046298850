// The small facets' tables: every edge of a facet within 8 x 8 pixels as
// masks of 16-bit rows; and the medium facets' edges as 32-bit rows.  They
// are made when the program is compiled, from the canvas's own line walk
// (pc/line_walk.h).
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
constexpr int edge_entries = runs * runs + 1;

// The edges of facets up to 30 columns wide that rise or fall no more than
// medium_rise rows: by run -29..29 and rise 0..medium_rise, from the first
// corner, as 32-bit rows k = 0..rise from the first corner's row (an edge
// that rises is the one that falls as much, read upwards), bit c for
// column c from the edge's left end.
//   medium_right: the columns from the crossing, x0 + floor(run k / rise),
//     to the row's end (0 for a level edge), on every row, for the caller
//     to take only the rows the edge crosses;
//   medium_outline: the pixels of the canvas's line on the row, and the
//     crossing (at either end the crossing is the corner, which the line
//     draws).
// Entry (run, rise) starts at row medium_entry[run + 29][rise] of both; eight
// rows of zeros lie before the first and after the last, so that eight rows
// read from up to seven before an entry's first to its last stay in them.
constexpr int medium_run = 29;
constexpr int medium_rise = 15;
constexpr int medium_rows = (2 * medium_run + 1) * (medium_rise + 1) * (medium_rise + 2) / 2 + 16;

struct FacetTables {
    alignas(32) EdgeMasks edge_masks[edge_entries];
    alignas(32) std::uint32_t medium_right[medium_rows];
    alignas(32) std::uint32_t medium_outline[medium_rows];
    int medium_entry[2 * medium_run + 1][medium_rise + 1];
};
extern const FacetTables facet_tables;

inline constexpr const auto& edge_masks = facet_tables.edge_masks;
inline constexpr const auto& medium_right = facet_tables.medium_right;
inline constexpr const auto& medium_outline = facet_tables.medium_outline;
inline constexpr const auto& medium_entry = facet_tables.medium_entry;
