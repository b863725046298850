#include "pc/font/font.h"

#include "font_glyphs.h"

namespace pc {
namespace {

using Glyphs = std::array<std::array<std::uint8_t, 8>, 256>;

Glyphs copy_generated_table()
{
    Glyphs glyphs{};
    for (std::size_t code = 0; code < 256; ++code)
        for (std::size_t row = 0; row < 8; ++row) glyphs[code][row] = pc_font_glyphs[code][row];
    return glyphs;
}

} // namespace

const std::array<std::uint8_t, 8>& glyph(std::uint8_t code)
{
    static const Glyphs glyphs = copy_generated_table();
    return glyphs[code];
}

void draw_text(Screen& screen, int x, int y, std::uint8_t colour, std::string_view text)
{
    const int top = y - (glyph_size - 1);
    for (const char c : text) {
        const auto& rows = glyph(static_cast<std::uint8_t>(c));
        for (int row = 0; row < glyph_size; ++row) {
            const std::uint8_t bits = rows[static_cast<std::size_t>(row)];
            for (int column = 0; column < glyph_size; ++column)
                if (bits & (0x80 >> column)) screen.set_pixel(x + column, top + row, colour);
        }
        x += glyph_size;
    }
}

} // namespace pc
