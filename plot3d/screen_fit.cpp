// Entering graphics for a view: mode 19, a 64-step grey ramp, and the fit
// of the view box onto the 320 x 200 screen.
#include "plot3d/plot_state.h"
#include "plot3d/screen_fit.h"
#include "plot3d/services.h"

void load_grey_ramp()
{
    std::uint32_t colour = 0;
    const std::uint32_t step = 0x010101;
    for (int index = 0; index <= 63; ++index) {
        remap_palette(index, colour);
        colour += step;
    }
}

void fit_screen()
{
    screen_fit.max_x = max_pixel_x;
    screen_fit.max_y = max_pixel_y;
    const double horiz_range = view_extents.horiz_max - view_extents.horiz_min;
    const double vert_range = view_extents.vert_max - view_extents.vert_min;
    screen_fit.aspect = 1.2;
    const double tall = vert_range * screen_fit.max_x;
    const double wide = horiz_range * screen_fit.max_y * screen_fit.aspect;
    if (tall < wide) {
        // Full width, centred vertically.
        screen_fit.offset_x = 0.0;
        screen_fit.scale = screen_fit.max_x / (horiz_range * screen_fit.aspect);
        screen_fit.offset_y = (screen_fit.max_y - screen_fit.scale * vert_range) * -0.5;
    } else if (tall > wide) {
        // Full height, centred horizontally.
        screen_fit.scale = screen_fit.max_y / vert_range;
        screen_fit.offset_x = (screen_fit.max_x - screen_fit.scale * horiz_range * screen_fit.aspect) * 0.5;
        screen_fit.offset_y = 0.0;
    } else {
        // Fixed values that put a single point in the middle of the screen.
        screen_fit.scale = 1.0;
        screen_fit.offset_x = 0.5 * screen_fit.max_x;
        screen_fit.offset_y = screen_fit.max_y * -0.5;
    }
}

void set_up_display()
{
    set_video_mode(19);
    load_grey_ramp();
    fit_screen();
}
