#include "pc/screen.h"

namespace pc {
namespace {

// Entries 32 to 247 of the BIOS palette: nine rings of 24 hues, three
// intensities (high, medium, low) times three saturations.  Each ring walks
// blue -> magenta -> red -> yellow -> green -> cyan -> blue in 4 steps per
// leg, using the five levels low, 1/4, 1/2, 3/4 and high of the ring.
struct Ring {
    std::uint8_t levels[5];
};

constexpr Ring rings[9] = {
    {{0x00, 0x10, 0x1F, 0x2F, 0x3F}}, {{0x1F, 0x27, 0x2F, 0x37, 0x3F}}, {{0x2D, 0x31, 0x36, 0x3A, 0x3F}},
    {{0x00, 0x07, 0x0E, 0x15, 0x1C}}, {{0x0E, 0x11, 0x15, 0x18, 0x1C}}, {{0x14, 0x16, 0x18, 0x1A, 0x1C}},
    {{0x00, 0x04, 0x08, 0x0C, 0x10}}, {{0x08, 0x0A, 0x0C, 0x0E, 0x10}}, {{0x0B, 0x0C, 0x0D, 0x0F, 0x10}},
};

// Per hue step, which level each of red, green and blue takes.
constexpr std::uint8_t hue_steps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr Rgb6 text_colours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};

constexpr std::uint8_t grey_levels[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                          0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

Palette build_default_palette()
{
    Palette palette{};
    for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = text_colours[i];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t g = grey_levels[i];
        palette[static_cast<std::size_t>(16 + i)] = {g, g, g};
    }
    std::size_t entry = 32;
    for (const Ring& ring : rings)
        for (const auto& step : hue_steps)
            palette[entry++] = {ring.levels[step[0]], ring.levels[step[1]], ring.levels[step[2]]};
    // 248 to 255 stay black.
    return palette;
}

} // namespace

const Palette& default_vga_palette()
{
    static const Palette palette = build_default_palette();
    return palette;
}

Screen::Screen() { reset_graphics(); }

void Screen::reset_graphics()
{
    pixels_.fill(0);
    palette_ = default_vga_palette();
    ++generation_;
}

void Screen::set_palette_entry(int index, Rgb6 colour)
{
    if (index < 0 || index > 255) return;
    palette_[static_cast<std::size_t>(index)] = {static_cast<std::uint8_t>(colour.red & 63),
                                                 static_cast<std::uint8_t>(colour.green & 63),
                                                 static_cast<std::uint8_t>(colour.blue & 63)};
    ++generation_;
}

} // namespace pc
