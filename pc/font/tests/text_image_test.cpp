/*
 * Checks the text-mode picture pixel by pixel, along with the blink timing and the 16-row glyphs
 * behind it. The drawing tests fill a pc::TextScreen, render it through draw into an Image that
 * owns its pixels, and compare the result with colours worked out from lit and the cell's
 * attribute. The blink and glyph tests call their functions directly and need no image.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/font/font.h"
#include "pc/font/text_image.h"

namespace {

// Rows lie end to end without padding, so at finds x 5, y 2 at index 2 * 720 + 5 = 1445. Both
// coordinates must lie inside the image, as the vector's index is not checked.
struct Image {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(pc::text_image_width * pc::text_image_height);
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * pc::text_image_width + x)]; }
};

// The default phase turns the cursor off and blinking characters on, so no underline covers glyph
// lines unless a test asks for it.
Image draw(const pc::TextScreen& screen, pc::BlinkPhase phase = {false, true})
{
    Image image;
    pc::draw_text_image(screen, phase, image.pixels.data(), pc::text_image_width);
    return image;
}

constexpr std::uint32_t grey = 0xAAAAAA, black = 0x000000;

// Bit 7 is the leftmost pixel: column 0 tests 0x80 and column 7 tests 0x01.
bool lit(std::uint8_t code, int column, int line)
{
    return pc::tall_glyph(code)[static_cast<std::size_t>(line)] & (0x80 >> column);
}

TEST(TextImage, DrawsEachCellsGlyphInItsColoursWithANinthColumn)
{
    pc::TextScreen screen;
    screen.clear();
    screen.set_cursor(10, 3);
    screen.write("A\xC4\xB3");     // a letter, a horizontal and a vertical line
    screen.set_attribute(0x1E);    // yellow on blue
    screen.write("\xC4");
    const Image image = draw(screen);
    const int top = 3 * pc::text_cell_height;
    for (int cell = 0; cell < 4; ++cell) {
        const std::uint8_t code = static_cast<std::uint8_t>("A\xC4\xB3\xC4"[cell]);
        // Cells 0 to 2 expect the attribute in force after clear, grey on black. For cell 3, 0x1E
        // splits into background 1 (0x0000AA) and foreground 14 (0xFFFF55).
        const std::uint32_t fg = cell == 3 ? 0xFFFF55 : grey, bg = cell == 3 ? 0x0000AA : black;
        const int left = (10 + cell) * pc::text_cell_width;
        for (int line = 0; line < pc::text_cell_height; ++line) {
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(image.at(left + x, top + line), lit(code, x, line) ? fg : bg)
                    << "cell " << cell << " line " << line << " column " << x;
            // The ninth column: the eighth again for 192..223, else the
            // background.
            const bool joins = code >= 192 && code <= 223 && lit(code, 7, line);
            ASSERT_EQ(image.at(left + 8, top + line), joins ? fg : bg) << "cell " << cell << " line " << line;
        }
    }
    // The horizontal line runs through the ninth column, the vertical
    // (179, outside 192..223) does not reach it.
    int joined = 0;
    // Character 196 is in column 11, so its ninth pixel column is x = 11 * 9 + 8 = 107. Without
    // this count, a glyph with nothing lit in its eighth column would pass the loop above without
    // ever testing a join.
    for (int line = 0; line < pc::text_cell_height; ++line) joined += image.at(11 * 9 + 8, top + line) == grey;
    EXPECT_GT(joined, 0);
    for (int line = 0; line < pc::text_cell_height; ++line) EXPECT_EQ(image.at(12 * 9 + 8, top + line), black);
}

TEST(TextImage, TheCursorIsAnUnderlineThatBlinks)
{
    pc::TextScreen screen;
    screen.clear();
    screen.write("ab");
    // Both images have characters_on set, so only the cursor can make them differ. After two
    // characters it stands in column 2, which covers x 18 to 26.
    const Image on = draw(screen, {true, true}), off = draw(screen, {false, true});
    int differing_lines = 0;
    for (int y = 0; y < pc::text_image_height; ++y)
        for (int x = 0; x < pc::text_image_width; ++x) {
            if (on.at(x, y) == off.at(x, y)) continue;
            // Only in the cursor's cell, at column 2 of row 0, lines 13 and 14.
            ASSERT_GE(x, 18);
            ASSERT_LT(x, 27);
            ASSERT_TRUE(y == 13 || y == 14) << y;
            EXPECT_EQ(on.at(x, y), grey);
            // Counting at x 18 alone adds one for each differing line, so the total is in lines
            // and not in pixels.
            differing_lines += x == 18;
        }
    EXPECT_EQ(differing_lines, 2);

    // Characters with the blink bit vanish in the off phase of their own.
    screen.set_attribute(0x87);
    // The B lands in column 2, again from x 18. The cursor is off in both images, since its grey
    // underline would upset a check for black.
    screen.write("B");
    const Image shown = draw(screen, {false, true}), hidden = draw(screen, {false, false});
    bool any = false;
    for (int line = 0; line < pc::text_cell_height; ++line)
        for (int x = 0; x < 9; ++x) {
            any = any || shown.at(18 + x, line) == grey;
            EXPECT_EQ(hidden.at(18 + x, line), black);
        }
    EXPECT_TRUE(any);
    EXPECT_EQ(draw(screen, {false, false}).at(0, 4), shown.at(0, 4)); // "a" stays
}

TEST(TextImage, BlinkPhasesFollowTheVgaFrames)
{
    using std::chrono::milliseconds;
    EXPECT_TRUE(pc::blink_phase_at(milliseconds(0)).cursor_on);
    // 120 ms is 8.4 frames, cut to 8: the cursor's 16-frame cycle has just entered its off half,
    // while the characters' 32-frame cycle stays on until frame 16.
    EXPECT_FALSE(pc::blink_phase_at(milliseconds(120)).cursor_on);   // frame 8
    EXPECT_TRUE(pc::blink_phase_at(milliseconds(120)).characters_on);
    EXPECT_TRUE(pc::blink_phase_at(milliseconds(230)).cursor_on);    // frame 16
    EXPECT_FALSE(pc::blink_phase_at(milliseconds(230)).characters_on);
}

TEST(TallGlyphs, AreTheCodePage437Characters)
{
    auto pixels = [](std::uint8_t code) {
        int n = 0;
        for (std::uint8_t row : pc::tall_glyph(code))
            for (int bit = 0; bit < 8; ++bit) n += (row >> bit) & 1;
        return n;
    };
    EXPECT_EQ(pixels(' '), 0);
    // A solid cell is 16 rows of 8 pixels; the ninth column is no part of the glyph.
    EXPECT_EQ(pixels(219), 128);
    EXPECT_NE(pc::tall_glyph('A'), pc::tall_glyph('B'));
    // The lower and the upper half block.
    EXPECT_EQ(pc::tall_glyph(220)[0], 0x00);
    EXPECT_EQ(pc::tall_glyph(220)[15], 0xFF);
    EXPECT_EQ(pc::tall_glyph(223)[0], 0xFF);
    EXPECT_EQ(pc::tall_glyph(223)[15], 0x00);
    for (int code : {1, 16, 17, 127, 128, 158, 169, 224, 236, 239, 240, 254})
        EXPECT_GT(pixels(static_cast<std::uint8_t>(code)), 0) << "code " << code;
    // A glyph of its own, not the replacement: the triangles differ.
    EXPECT_NE(pc::tall_glyph(16), pc::tall_glyph(17));
}

} // namespace
