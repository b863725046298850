#include "pc/present/box.h"

#include <algorithm>
#include <cmath>

#include "pc/screen.h"

namespace pc::present {

PictureBox fit_four_by_three(int width, int height)
{
    int box_width = width, box_height = height;
    if (width * 3 <= height * 4) box_height = width * 3 / 4;
    else box_width = height * 4 / 3;
    return {(width - box_width) / 2, (height - box_height) / 2, box_width, box_height};
}

PictureBox fit_box(int width, int height, int unit_width, int unit_height)
{
    const int scale = std::min(width / unit_width, height / unit_height);
    // Too small for one whole multiple: as much of 4:3 as fits.
    if (scale < 1) return fit_four_by_three(width, height);
    const int box_width = unit_width * scale;
    const int box_height = unit_height * scale;
    return {(width - box_width) / 2, (height - box_height) / 2, box_width, box_height};
}

PictureBox fit_picture(int width, int height) { return fit_box(width, height, logical_width, logical_height); }

PictureBox fit_text_screen(int width, int height) { return fit_four_by_three(width, height); }

MouseState screen_pixel_at(const PictureBox& box, int x, int y)
{
    if (box.width <= 0 || box.height <= 0) return {screen_width / 2, screen_height / 2, 0};
    // The screen pixel drawn at the centre of the output pixel, as the
    // scaling draws it: rows are 1.2 times as tall as columns are wide, so
    // a pixel's top edge can fall inside an output pixel.
    const int dx = std::clamp(x - box.x, 0, box.width - 1);
    const int dy = std::clamp(y - box.y, 0, box.height - 1);
    return {(2 * dx + 1) * screen_width / (2 * box.width), (2 * dy + 1) * screen_height / (2 * box.height), 0};
}

OutputPoint output_pixel_of(const PictureBox& box, int x, int y)
{
    return {box.x + (2 * x + 1) * box.width / (2 * screen_width),
            box.y + (2 * y + 1) * box.height / (2 * screen_height)};
}

OutputPoint output_pixel_at(double x, double y, double width, double height, int pixels_across, int pixels_down)
{
    const auto pixel = [](double at, double size, int pixels) {
        return size > 0 ? static_cast<int>(std::floor(at * pixels / size)) : static_cast<int>(std::floor(at));
    };
    return {pixel(x, width, pixels_across), pixel(y, height, pixels_down)};
}

int first_window_scale(int desktop_width, int desktop_height, int width, int height)
{
    const int across = 2 * desktop_width / (3 * width);
    const int down = 2 * desktop_height / (3 * height);
    return std::max(1, std::min(across, down));
}

} // namespace pc::present
