/*
 * Plans a whole-number nearest upscale that covers the box on each axis, then blends it linearly
 * to the box. sharp_scale does not store the upscale: it builds one table of taps per axis and
 * reads source pixels through the plan's factors, mixing across two rows and then between them.
 * place_screen pairs the same plan with a box and decides whether nearest alone will do.
 */
#include "pc/present/sharp_scale.h"

#include <algorithm>
#include <cmath>

#include "pc/screen.h"
#include "pc/font/text_image.h"

namespace pc::present {
namespace {

// Rounds up: 720 into 768 gives (768 + 719) / 720 = 2. The outer max keeps an empty box at 1, the
// inner one avoids dividing by zero.
int whole_factor(int source, int box) { return std::max(1, (box + source - 1) / std::max(source, 1)); }

// Where output pixel i's centre falls in the upscale, as the two pixels
// either side and the weight of the second.
struct Taps {
    int first = 0, second = 0;
    double weight = 0;
};

std::vector<Taps> taps_for(int upscale, int box)
{
    std::vector<Taps> taps(static_cast<std::size_t>(box));
    for (int i = 0; i < box; ++i) {
        // With 1440 over a box of 768, pixel 0 lands at 0.5 * 1.875 - 0.5 = 0.4375. Where upscale
        // equals box this is exactly i, so the weight is 0.
        const double at = std::clamp((i + 0.5) * upscale / box - 0.5, 0.0, upscale - 1.0);
        const int first = static_cast<int>(std::floor(at));
        // At the last pixel second repeats first, so reads stay inside the upscale.
        taps[static_cast<std::size_t>(i)] = {first, std::min(first + 1, upscale - 1), at - first};
    }
    return taps;
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double weight)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Each byte is blended on its own, so nothing carries between lanes.
        const double lane = ((a >> shift) & 0xff) * (1 - weight) + ((b >> shift) & 0xff) * weight;
        out |= static_cast<std::uint32_t>(std::lround(lane)) << shift;
    }
    return out;
}

} // namespace

SharpScale plan_sharp_scale(int source_width, int source_height, int box_width, int box_height)
{
    SharpScale plan;
    plan.factor_x = whole_factor(source_width, box_width);
    plan.factor_y = whole_factor(source_height, box_height);
    plan.width = plan.factor_x * source_width;
    plan.height = plan.factor_y * source_height;
    plan.nearest_only = plan.width == box_width && plan.height == box_height;
    return plan;
}

Placement place_screen(int width, int height, bool text)
{
    Placement place;
    place.box = text ? fit_text_screen(width, height) : fit_picture(width, height);
    const int source_width = text ? text_image_width : screen_width;
    const int source_height = text ? text_image_height : screen_height;
    place.scale = plan_sharp_scale(source_width, source_height, place.box.width, place.box.height);
    // A 320 x 240 box has a 320 x 400 upscale, so nearest_only is false there; the width test
    // picks nearest. Boxes below one whole multiple are at most 319 wide.
    place.nearest = place.scale.nearest_only || (!text && place.box.width >= logical_width);
    return place;
}

std::vector<std::uint32_t> sharp_scale(const std::uint32_t* source, int source_width, int source_height,
                                       int box_width, int box_height)
{
    const SharpScale plan = plan_sharp_scale(source_width, source_height, box_width, box_height);
    const std::vector<Taps> across = taps_for(plan.width, box_width);
    const std::vector<Taps> down = taps_for(plan.height, box_height);
    // A pixel of the upscale is the source pixel it was copied from.
    auto at = [&](int x, int y) { return source[(y / plan.factor_y) * source_width + x / plan.factor_x]; };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(box_width) * static_cast<std::size_t>(box_height));
    for (int y = 0; y < box_height; ++y) {
        const Taps& row = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < box_width; ++x) {
            const Taps& column = across[static_cast<std::size_t>(x)];
            const std::uint32_t top = mix(at(column.first, row.first), at(column.second, row.first), column.weight);
            const std::uint32_t bottom =
                mix(at(column.first, row.second), at(column.second, row.second), column.weight);
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(box_width) + static_cast<std::size_t>(x)] =
                mix(top, bottom, row.weight);
        }
    }
    return out;
}

} // namespace pc::present
