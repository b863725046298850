// The canvas's one-pixel Bresenham line, pixel by pixel, as a function of
// its ends alone, so that a table of lines can be made from it when the
// program is compiled.
#pragma once

namespace pc {

// The pixels of the line from (x0, y0) to (x1, y1), in order, each handed
// to plot.
template <typename Plot>
constexpr void walk_line(int x0, int y0, int x1, int y1, Plot plot)
{
    int x = x0;
    int y = y0;
    const int dx = x1 < x ? x - x1 : x1 - x;
    const int dy = y1 < y ? y - y1 : y1 - y;
    const int step_x = x1 < x ? -1 : 1;
    const int step_y = y1 < y ? -1 : 1;

    // Walk the major axis one pixel at a time; the error term decides when
    // the minor axis moves.  Starting it at half the major length puts each
    // step of the minor axis at the middle of its run.
    if (dx >= dy) {
        int error = dx / 2;
        for (int i = 0; i <= dx; ++i) {
            plot(x, y);
            error -= dy;
            if (error < 0) {
                y += step_y;
                error += dx;
            }
            x += step_x;
        }
    } else {
        int error = dy / 2;
        for (int i = 0; i <= dy; ++i) {
            plot(x, y);
            error -= dx;
            if (error < 0) {
                x += step_x;
                error += dy;
            }
            y += step_y;
        }
    }
}

} // namespace pc
