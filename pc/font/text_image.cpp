/*
 * Renders a text screen into a caller's buffer of 0xRRGGBB pixels. draw_text_image visits the
 * cells and hands each one's top left pixel to draw_text_cell, which picks colours from the
 * attribute and the blink phase and then writes the cell line by line. blink_phase_at derives that
 * phase from elapsed time, so drawing itself keeps no state between calls.
 */
#include "pc/font/text_image.h"

#include "pc/font/font.h"

namespace pc {
namespace {

// The cursor's scan lines in a 16-row cell, as the BIOS sets them for mode 3.
constexpr int cursor_first_line = 13;
constexpr int cursor_last_line = 14;
// One VGA frame at 70 a second.
constexpr double frame_ms = 1000.0 / 70.0;

bool extends_ninth_column(std::uint8_t code) { return code >= 192 && code <= 223; }

} // namespace

const std::array<std::uint32_t, 16>& text_colours()
{
    static const std::array<std::uint32_t, 16> colours = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return colours;
}

BlinkPhase blink_phase_at(std::chrono::milliseconds since_start)
{
    // The cast drops the fraction: 250 ms is 17.5 frames, so frame 17. Then 17 % 16 = 1 shows the
    // cursor and 17 % 32 = 17 hides blinking characters.
    const auto frame = static_cast<long long>(static_cast<double>(since_start.count()) / frame_ms);
    return {frame % 16 < 8, frame % 32 < 16};
}

void draw_text_cell(const TextScreen& screen, int column, int row, BlinkPhase phase, std::uint32_t* pixels, int pitch)
{
    const auto& colours = text_colours();
    const TextCell& cell = screen.cell(column, row);
    // Bit 7 means blinking, which leaves three bits for the background: 0x9E is colour 14 on
    // colour 1, blinking.
    const std::uint32_t background = colours[(cell.attribute >> 4) & 0x07];
    const bool hidden = (cell.attribute & 0x80) && !phase.characters_on;
    // The cursor is drawn in the foreground colour even while a blinking
    // character is hidden.
    const std::uint32_t cursor_colour = colours[cell.attribute & 0x0F];
    const std::uint32_t foreground = hidden ? background : cursor_colour;
    const bool cursor_here = phase.cursor_on && column == screen.cursor_column() && row == screen.cursor_row();
    const auto& glyph = tall_glyph(cell.character);
    for (int line = 0; line < text_cell_height; ++line) {
        // Widening line before the multiplication keeps the offset from overflowing int with a
        // large pitch.
        std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(line) * pitch;
        const bool underline = cursor_here && line >= cursor_first_line && line <= cursor_last_line;
        const std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
        // On these lines the underline replaces the glyph across all nine columns.
        if (underline) {
            for (int x = 0; x < text_cell_width; ++x) out[x] = cursor_colour;
            continue;
        }
        for (int x = 0; x < 8; ++x) out[x] = bits & (0x80 >> x) ? foreground : background;
        out[8] = extends_ninth_column(cell.character) && (bits & 0x01) ? foreground : background;
    }
}

void draw_text_image(const TextScreen& screen, BlinkPhase phase, std::uint32_t* pixels, int pitch)
{
    for (int row = 0; row < text_rows; ++row)
        for (int column = 0; column < text_columns; ++column)
            draw_text_cell(screen, column, row, phase,
                           pixels + static_cast<std::ptrdiff_t>(row * text_cell_height) * pitch + column * text_cell_width,
                           pitch);
}

} // namespace pc
