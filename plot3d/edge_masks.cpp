#include "plot3d/edge_masks.h"

#include "plot3d/services.h"

alignas(16) EdgeMasks edge_masks[runs * runs + 1];
bool tables_ready = false;

namespace {

// floor(p / q) for q != 0.
int floor_divide(int p, int q)
{
    const int quotient = p / q;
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
