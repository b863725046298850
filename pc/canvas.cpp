#include "pc/canvas.h"

#include <cstdlib>

namespace pc {

void Canvas::line_to(int x_end, int y_end)
{
    int x = x_;
    int y = y_;
    const int dx = std::abs(x_end - x);
    const int dy = std::abs(y_end - y);
    const int step_x = x_end < x ? -1 : 1;
    const int step_y = y_end < y ? -1 : 1;

    // Walk the major axis one pixel at a time; the error term decides when
    // the minor axis moves.  Starting it at half the major length puts each
    // step of the minor axis at the middle of its run.
    if (dx >= dy) {
        int error = dx / 2;
        for (int i = 0; i <= dx; ++i) {
            set_pixel(x, y);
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
            set_pixel(x, y);
            error -= dx;
            if (error < 0) {
                x += step_x;
                error += dy;
            }
            y += step_y;
        }
    }
    move_to(x_end, y_end);
}

} // namespace pc
