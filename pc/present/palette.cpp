/*
 * Converts the DAC entries index for index, so a pixel value still selects its colour.
 */
#include "pc/present/palette.h"

namespace pc::present {

std::array<Rgb8, 256> palette_rgb(const Palette& palette)
{
    std::array<Rgb8, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = rgb8_of(palette[i]);
    return colours;
}

} // namespace pc::present
