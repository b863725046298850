// The screen's 6-bit DAC colours as the 8-bit colours every display
// shows, packed the ways the displays take them.
#pragma once

#include <array>
#include <cstdint>

#include "pc/screen.h"

namespace pc::present {

struct Rgb8 {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

constexpr Rgb8 rgb8_of(Rgb6 c) { return {scale_6_to_8(c.red), scale_6_to_8(c.green), scale_6_to_8(c.blue)}; }

// 0xAARRGGBB, opaque: SDL's ARGB8888.
constexpr std::uint32_t argb_of(Rgb8 c)
{
    return 0xff000000u | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue};
}

// Opaque, as a word whose bytes in a little-endian memory are red, green,
// blue, alpha: a canvas's ImageData.
constexpr std::uint32_t rgba_bytes_of(Rgb8 c)
{
    return 0xff000000u | std::uint32_t{c.blue} << 16 | std::uint32_t{c.green} << 8 | std::uint32_t{c.red};
}

// The whole palette at 8 bits.
std::array<Rgb8, 256> palette_rgb(const Palette& palette);

} // namespace pc::present
