// The text screen as the VGA shows it: 720 x 400 pixels of 9 x 16 cells,
// the 16-row font in the attribute's colours, a blinking underline cursor.
// Any display can draw it: a window, a browser canvas, a test.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "pc/text_screen.h"

namespace pc {

inline constexpr int text_cell_width = 9;
inline constexpr int text_cell_height = 16;
inline constexpr int text_image_width = text_columns * text_cell_width;  // 720
inline constexpr int text_image_height = text_rows * text_cell_height;   // 400

// The sixteen colours of the attributes as 0xRRGGBB, as the VGA's DAC holds
// them in the text mode.
const std::array<std::uint32_t, 16>& text_colours();

// Where the blinking things are in their cycles: the cursor shows for 8
// frames of the VGA's 70 a second and hides for 8; characters with the
// blink bit (bit 7) do the same at half that rate.
struct BlinkPhase {
    bool cursor_on = true;
    bool characters_on = true;
};
BlinkPhase blink_phase_at(std::chrono::milliseconds since_start);

// Draws the screen into pixels, 0xRRGGBB, pitch pixels from one row to the
// next.  The ninth column of a cell is the background, except for the
// line-drawing characters 192 to 223, whose eighth column it repeats so
// that their lines join.
void draw_text_image(const TextScreen& screen, BlinkPhase phase, std::uint32_t* pixels, int pitch);
// One cell of that image, its top left at pixels: a display that repaints
// only the cells that changed draws them alone.
void draw_text_cell(const TextScreen& screen, int column, int row, BlinkPhase phase, std::uint32_t* pixels, int pitch);

} // namespace pc
