/*
 * Serves the 8x8 and 8x16 glyphs out of the generated tables and draws text with the smaller ones,
 * going through the same lookup that callers use.
 */
#include "pc/font/font.h"

#include "font_glyphs.h"

namespace pc {
namespace {

template <std::size_t rows>
using Glyphs = std::array<std::array<std::uint8_t, rows>, 256>;

template <std::size_t rows>
Glyphs<rows> copy_generated_table(const std::uint8_t (&table)[256][rows])
{
    Glyphs<rows> glyphs{};
    for (std::size_t code = 0; code < 256; ++code)
        for (std::size_t row = 0; row < rows; ++row) glyphs[code][row] = table[code][row];
    return glyphs;
}

} // namespace

const std::array<std::uint8_t, 8>& glyph(std::uint8_t code)
{
    // Filled once, on the first call, and kept afterwards, so the returned reference outlives the
    // call.
    static const Glyphs<8> glyphs = copy_generated_table(pc_font_glyphs);
    return glyphs[code];
}

const std::array<std::uint8_t, 16>& tall_glyph(std::uint8_t code)
{
    static const Glyphs<16> glyphs = copy_generated_table(pc_font_glyphs_16);
    return glyphs[code];
}

void draw_text(Screen& screen, int x, int y, std::uint8_t colour, std::string_view text)
{
    const int top = y - (glyph_size - 1);
    for (const char c : text) {
        const auto& rows = glyph(static_cast<std::uint8_t>(c));
        for (int row = 0; row < glyph_size; ++row) {
            const std::uint8_t bits = rows[static_cast<std::size_t>(row)];
            // Column 0 tests bit 7: a row of 0x81 sets the pixels at x and x + 7 and leaves the
            // six between untouched.
            for (int column = 0; column < glyph_size; ++column)
                if (bits & (0x80 >> column)) screen.set_pixel(x + column, top + row, colour);
        }
        x += glyph_size;
    }
}

} // namespace pc
