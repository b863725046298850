// The mode-19 screen: 320 x 200 bytes, each a palette index, and a
// 256-entry palette of 6-bit red, green and blue.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int screen_bytes = screen_width * screen_height;

struct Rgb6 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 256>;

// The palette the VGA BIOS loads when it enters mode 19.
const Palette& default_vga_palette();

// 6-bit intensity to 8 bits, rounded: 0 -> 0, 63 -> 255.
constexpr std::uint8_t scale_6_to_8(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

class Screen {
public:
    Screen();

    // Mode 19 as the BIOS leaves it: every pixel 0, the default palette.
    void reset_graphics();

    void set_pixel(int x, int y, std::uint8_t colour)
    {
        if (static_cast<unsigned>(x) < screen_width && static_cast<unsigned>(y) < screen_height) {
            pixels_[static_cast<std::size_t>(y * screen_width + x)] = colour;
            ++generation_;
        }
    }
    std::uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * screen_width + x)]; }

    void set_palette_entry(int index, Rgb6 colour);
    const Palette& palette() const { return palette_; }

    const std::array<std::uint8_t, screen_bytes>& pixels() const { return pixels_; }
    // Direct access to the screen memory; the caller must call mark_changed().
    std::uint8_t* memory() { return pixels_.data(); }
    void mark_changed() { ++generation_; }

    // Grows with every change of pixels or palette, so that a viewer can
    // tell whether the screen changed since it last looked.
    std::uint64_t generation() const { return generation_; }

private:
    std::array<std::uint8_t, screen_bytes> pixels_{};
    Palette palette_{};
    std::uint64_t generation_ = 0;
};

} // namespace pc
