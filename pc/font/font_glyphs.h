// The glyph tables generated at build time by make_font_table: the fonts'
// glyphs in PC code page 437 order, row 0 at the top, bit 7 leftmost.
#pragma once

#include <cstdint>

extern const std::uint8_t pc_font_glyphs[256][8];
extern const std::uint8_t pc_font_glyphs_16[256][16];
