/*
 * Draws clipped lines, rectangles and flood fills through set_pixel in the current colour. A line
 * starts at the current position, which line_to moves only afterwards.
 */
#include "pc/canvas.h"

#include <utility>
#include <vector>

#include "pc/line_walk.h"

namespace pc {

void Canvas::line_clipped(int x_end, int y_end)
{
    walk_line(x_, y_, x_end, y_end, [this](int x, int y) { set_pixel(x, y); });
}

void Canvas::fill_rect(int min_x, int max_x, int min_y, int max_y)
{
    // A rectangle wholly off the screen ends with min above max, as -5 to -1 becomes 0 to -1, and
    // draws nothing.
    if (min_x < 0) min_x = 0;
    if (min_y < 0) min_y = 0;
    if (max_x >= screen_width) max_x = screen_width - 1;
    if (max_y >= screen_height) max_y = screen_height - 1;
    for (int y = min_y; y <= max_y; ++y)
        for (int x = min_x; x <= max_x; ++x) set_pixel(x, y);
}

void Canvas::flood_fill(int seed_x, int seed_y)
{
    if (seed_x < 0 || seed_x >= screen_width || seed_y < 0 || seed_y >= screen_height) return;
    const std::uint8_t target = screen_.pixel(seed_x, seed_y);
    // Losing the target colour is what marks a pixel as done; with equal colours, two adjoining
    // rows would queue each other forever.
    if (target == colour_) return;
    // Span filling: each popped point fills its whole run on its row and
    // queues the rows above and below.
    std::vector<std::pair<int, int>> pending{{seed_x, seed_y}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        // The same stretch can be queued from above and below, so it may be filled by now.
        if (screen_.pixel(x, y) != target) continue;
        int left = x;
        while (left > 0 && screen_.pixel(left - 1, y) == target) --left;
        int right = x;
        while (right < screen_width - 1 && screen_.pixel(right + 1, y) == target) ++right;
        for (int fill_x = left; fill_x <= right; ++fill_x) set_pixel(fill_x, y);
        for (int next_y : {y - 1, y + 1}) {
            if (next_y < 0 || next_y >= screen_height) continue;
            bool in_run = false;
            for (int scan_x = left; scan_x <= right; ++scan_x) {
                const bool open = screen_.pixel(scan_x, next_y) == target;
                // Only a stretch's first pixel is queued: target colour at 2 to 4 and 7 to 8
                // queues 2 and 7.
                if (open && !in_run) pending.emplace_back(scan_x, next_y);
                in_run = open;
            }
        }
    }
}

} // namespace pc
