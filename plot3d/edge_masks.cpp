/*
 * Tabulates the edges of small facets by their run and rise, so that drawing can look up row masks
 * instead of dividing. Both builders combine the pixels of the line routine with crossings
 * computed in integers, and raise their ready flag last. Neither tests its flag, so calling one
 * again rebuilds the same tables.
 */
#include "plot3d/edge_masks.h"

#include "plot3d/services.h"

alignas(16) EdgeMasks edge_masks[runs * runs + 1];
bool tables_ready = false;
alignas(32) std::uint32_t medium_right[medium_rows];
alignas(32) std::uint32_t medium_outline[medium_rows];
int medium_entry[2 * medium_run + 1][medium_rise + 1];
bool medium_tables_ready = false;

namespace {

// floor(p / q) for q != 0.
int floor_divide(int p, int q)
{
    const int quotient = p / q;
    // C++ division truncates toward zero, so an inexact negative quotient is one too high: -3 / 2
    // gives -1, and the floor is -2.
    return p % q != 0 && (p < 0) != (q < 0) ? quotient - 1 : quotient;
}

} // namespace

void prepare_tables()
{
    for (int run = -max_run; run <= max_run; ++run) {
        for (int rise = -max_run; rise <= max_run; ++rise) {
            EdgeMasks& masks = edge_masks[(run + max_run) * runs + rise + max_run];
            masks = {};
            const std::uint64_t line = line_pixels(run, rise);
            // The first corner's place in the edge's frame.
            const int first_x = run < 0 ? -run : 0;
            const int first_y = rise < 0 ? -rise : 0;
            const int height = rise < 0 ? -rise : rise;
            for (int r = 0; r < box_size; ++r) {
                std::uint16_t outline = static_cast<std::uint16_t>((line >> (8 * r)) & 0xFF);
                // fill_facet's row test, low < row <= high, in this frame;
                // its crossing there is x0 + floor(run (row - y0) / rise)
                // (see draw_small).
                if (0 < r && r <= height) {
                    // The row test has ruled out a rise of 0. For run -3, rise 2, row 1 this is 3
                    // + floor(-1.5) = 1, as truncating 1.5 gives; truncating the quotient first
                    // would give 2.
                    const int column = first_x + floor_divide(run * (r - first_y), rise);
                    masks.right[r] = static_cast<std::uint16_t>(0xFFFF << column);
                    outline = static_cast<std::uint16_t>(outline | 1 << column);
                }
                masks.outline[r] = outline;
            }
        }
    }
    tables_ready = true;
}

void prepare_medium_tables()
{
    int next = 8;
    for (int run = -medium_run; run <= medium_run; ++run) {
        for (int rise = 0; rise <= medium_rise; ++rise) {
            medium_entry[run + medium_run][rise] = next;
            std::uint32_t* const right = medium_right + next;
            std::uint32_t* const outline = medium_outline + next;
            line_rows(run, rise, outline);
            const int left = run < 0 ? -run : 0;
            for (int k = 0; k <= rise; ++k) {
                right[k] = 0;
                // A level edge keeps its line pixels but must skip the division.
                if (rise == 0) continue;
                const int column = left + floor_divide(run * k, rise);
                right[k] = ~0u << column;
                outline[k] |= 1u << column;
            }
            // Each run takes 1 + 2 + ... + 16 = 136 rows.
            next += rise + 1;
        }
    }
    medium_tables_ready = true;
}
