// The PC's text fonts in code page 437: the 8x8 one, and text drawn with it
// on the mode-19 screen the way a graphics library's text output does; and
// the VGA's 8x16 one, which the text mode shows in 9 x 16 cells.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/screen.h"

namespace pc {

inline constexpr int glyph_size = 8;

// Row 0 at the top, bit 7 the leftmost pixel.
const std::array<std::uint8_t, 8>& glyph(std::uint8_t code);

inline constexpr int tall_glyph_height = 16;
const std::array<std::uint8_t, 16>& tall_glyph(std::uint8_t code);

// Each byte of text is a PC character code.  The first character's lower-left
// corner is at (x, y), so it covers rows y - 7 to y; x moves on by 8 for each
// character.  Only the glyphs' pixels are set; pixels off the screen are
// skipped.
void draw_text(Screen& screen, int x, int y, std::uint8_t colour, std::string_view text);

// The width in pixels that draw_text covers.
constexpr int text_width(std::string_view text) { return static_cast<int>(text.size()) * glyph_size; }

} // namespace pc
