/*
 * Renders a small screen through a Picture, feeds the returned escape sequences to a terminal
 * emulator, and compares what the emulator then shows with colours worked out from the screen's
 * palette. An update sends the difference from the one before, so a test that makes several feeds
 * them to the same emulator in order, resetting its counters in between to measure one update
 * alone. The pixel protocols are checked terminal pixel by terminal pixel, the text ones cell by
 * cell. One test looks at the returned bytes alone, to see when a picture starts over.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "emulator.h"
#include "pc/screen.h"
#include "pc/terminal/picture.h"

namespace {

using pc::terminal::Capabilities;
using pc::terminal::Layout;
using pc::terminal::Picture;
using pc::terminal::Protocol;
using pc::terminal::TerminalSize;
using pc::terminal::testing::Emulator;

// Packs a palette entry as 0xRRGGBB, the form the emulator's colours are compared in. Levels run
// from 0 to 63 and are widened to 8 bits first, so {63, 0, 0} gives 0xff0000.
std::uint32_t rgb(const pc::Screen& screen, int index)
{
    const pc::Rgb6 c = screen.palette()[static_cast<std::size_t>(index)];
    return static_cast<std::uint32_t>(pc::scale_6_to_8(c.red) << 16 | pc::scale_6_to_8(c.green) << 8 |
                                      pc::scale_6_to_8(c.blue));
}

// Judges red, green and blue separately, so an error in one channel cannot hide behind the others;
// bits above the low 24 are ignored. A tolerance of 0 asks for equal colours.
bool close_to(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > tolerance) return false;
    return true;
}

// Fine detail everywhere: neighbouring pixels differ, so a pixel out of
// place or a blend of two shows.
void draw_pattern(pc::Screen& screen)
{
    // The index moves by 7 per column and by 13 per row, modulo 256, so adjacent pixels differ in
    // index even where it wraps.
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>((x * 7 + y * 13) % 256));
}

// Every terminal pixel of the picture against the screen scaled three
// times by nearest neighbour; the pointer's cell inverted.  Sixels carry
// colours in percent, hence their tolerance.
void expect_picture(const Emulator& terminal, const Layout& layout, const pc::Screen& screen,
                    std::optional<pc::MouseState> pointer, int tolerance)
{
    // The factors in the loop hold for a 960 x 720 picture alone. A failed ASSERT leaves this
    // helper but not the test that called it.
    ASSERT_EQ(layout.picture_width, 960);
    ASSERT_EQ(layout.picture_height, 720);
    // Cell (-1, -1) means no pointer: no pixel of the picture falls in it, so nothing is inverted.
    pc::terminal::Cell inverted{-1, -1};
    if (pointer) inverted = pc::terminal::image_cell_of(layout, pointer->x, pointer->y);
    int wrong = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 960; ++x) {
            const int image_x = layout.picture_x + x, image_y = layout.picture_y + y;
            std::uint32_t want = rgb(screen, screen.pixel(x / 3, (2 * y + 1) * 200 / 1440));
            if (image_x / layout.cell_width == inverted.column && image_y / layout.cell_height == inverted.row)
                want ^= 0xffffff;
            // The pointer's cell is counted from the image's corner, the emulator's pixels from
            // the terminal's, so the layout's left and top come in only here.
            const std::uint32_t got =
                terminal.pixel(layout.left * layout.cell_width + image_x, layout.top * layout.cell_height + image_y);
            // Mismatches are all counted but just the first five are printed, which keeps a
            // shifted picture from flooding the log.
            if (!close_to(got, want, tolerance) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
}

class PixelProtocols : public ::testing::TestWithParam<Protocol> {};

// Runs four updates on one Picture: a full picture, a small change plus a pointer, no change, and
// the pointer gone. Each step relies on the state left by the one before, so they cannot be
// reordered.
TEST_P(PixelProtocols, ShowTheScreenScaledAndSendOnlyWhatChanged)
{
    const Protocol protocol = GetParam();
    // One percent is 2.55 of 255 levels, so rounding to whole percents moves a channel by about
    // 1.3 at most; 2 covers that and the rounding back.
    const int tolerance = protocol == Protocol::sixel ? 2 : 0;
    Capabilities capabilities;
    capabilities.protocol = protocol;
    capabilities.depth = pc::terminal::ColourDepth::truecolour;
    Picture picture(capabilities);
    const TerminalSize size{100, 40, 1000, 800};
    // Must agree with size: 100 cells of 10 pixels are 1000, 40 of 20 are 800.
    Emulator terminal(100, 40, 10, 20);

    pc::Screen screen;
    draw_pattern(screen);
    const std::string first = picture.update(screen, std::nullopt, size);
    ASSERT_TRUE(terminal.feed(first)) << terminal.error();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u) << "the first picture starts on a clear screen";
    expect_picture(terminal, picture.layout(), screen, std::nullopt, tolerance);

    // A small change and the pointer far from it: two bands of a few cell
    // rows, a small part of the whole.
    for (int y = 20; y < 28; ++y)
        for (int x = 100; x < 108; ++x) screen.set_pixel(x, y, 15);
    const pc::MouseState pointer{250, 160, 0};
    terminal.reset_counts();
    const std::string second = picture.update(screen, pointer, size);
    ASSERT_TRUE(terminal.feed(second)) << terminal.error();
    EXPECT_EQ(terminal.images(), 2);
    EXPECT_LT(second.size(), first.size() / 10);
    expect_picture(terminal, picture.layout(), screen, pointer, tolerance);

    EXPECT_EQ(picture.update(screen, pointer, size), "") << "nothing changed, nothing sent";

    // The pointer moves back off: its old cell is sent again.
    terminal.reset_counts();
    ASSERT_TRUE(terminal.feed(picture.update(screen, std::nullopt, size))) << terminal.error();
    EXPECT_EQ(terminal.images(), 1);
    expect_picture(terminal, picture.layout(), screen, std::nullopt, tolerance);
}

// The protocol's name becomes the end of the test's name, where gtest accepts only letters, digits
// and underscores, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Picture, PixelProtocols, ::testing::Values(Protocol::sixel, Protocol::kitty, Protocol::iterm),
                         [](const auto& info) { return std::string(pc::terminal::protocol_name(info.param)); });

TEST(PixelPicture, ANewSizeStartsAfresh)
{
    Capabilities capabilities;
    capabilities.protocol = Protocol::kitty;
    Picture picture(capabilities);
    pc::Screen screen;
    // The result is dropped on purpose: the call just gives the picture an earlier size to differ
    // from.
    picture.update(screen, std::nullopt, {100, 40, 1000, 800});
    const std::string after_resize = picture.update(screen, std::nullopt, {120, 40, 1200, 800});
    EXPECT_EQ(after_resize.rfind("\x1b[0m\x1b[2J\x1b_Ga=d", 0), 0u) << "clears the screen and kitty's images";
    // The cells stay 10 x 20, so the picture still spans 96 columns: (120 - 96) / 2 = 12.
    EXPECT_EQ(picture.layout().left, 12);
    // Screen and size stay the same, so without forget() the next update would have nothing to
    // send.
    picture.forget();
    EXPECT_EQ(picture.update(screen, std::nullopt, {120, 40, 1200, 800}).rfind("\x1b[0m\x1b[2J", 0), 0u);
}

// The xterm colour of a palette entry made of levels of the colour cube.
// 8 bits: 0, 93, 134, 174, 215, 255, each nearer its cube level than any grey.
constexpr std::uint8_t cube_levels[6] = {0, 23, 33, 43, 53, 63};

// 80 x 40 cells of 8 x 12 pixels: each cell shows 4 x 5 screen pixels,
// painted one colour of the cube each.
pc::Screen one_colour_per_cell()
{
    pc::Screen screen;
    // Reads i as three base-6 digits for red, green and blue, in the order of xterm's cube, so
    // entry i is xterm colour 16 + i. Entry 200 has digits 5, 3, 2 and becomes colour 216.
    for (int i = 0; i < 216; ++i)
        screen.set_palette_entry(i, {cube_levels[i / 36], cube_levels[i / 6 % 6], cube_levels[i % 6]});
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            screen.set_pixel(x, y, static_cast<std::uint8_t>((x / 4 * 7 + y / 5 * 31) % 216));
    return screen;
}

// The colour a cell shows wherever its symbol leaves it one colour.
std::optional<std::uint32_t> shown_colour(const pc::terminal::testing::TextCell& cell)
{
    // A space shows background alone and a full block foreground alone. Any other symbol with two
    // different colours gives nullopt, which equals no expected colour and so counts as wrong.
    if (cell.symbol == U' ') return cell.background;
    if (cell.symbol == U'\u2588' || cell.foreground == cell.background) return cell.foreground;
    return std::nullopt;
}

TEST(SymbolPicture, OneColourPerCellGivesThoseColoursInEitherDepth)
{
    for (const auto depth : {pc::terminal::ColourDepth::truecolour, pc::terminal::ColourDepth::palette256}) {
        SCOPED_TRACE(depth == pc::terminal::ColourDepth::truecolour ? "truecolour" : "256 colours");
        Capabilities capabilities;
        capabilities.depth = depth;
        Picture picture(capabilities);
        const TerminalSize size{80, 40, 640, 480};
        Emulator terminal(80, 40, 8, 12);
        pc::Screen screen = one_colour_per_cell();
        ASSERT_TRUE(terminal.feed(picture.update(screen, std::nullopt, size))) << terminal.error();
        // The picture fills the terminal, so its cells and the terminal's have the same
        // coordinates in the loop below.
        ASSERT_EQ(picture.layout().cells_across, 80);
        ASSERT_EQ(picture.layout().cells_down, 40);
        EXPECT_EQ(terminal.symbols(), 80 * 40);
        int wrong = 0;
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 80; ++column) {
                // The top left pixel stands for the whole 4 x 5 block, which has a single index.
                const int index = screen.pixel(column * 4, row * 5);
                // With 256 colours the cell must name the palette index itself, marked by the
                // indexed flag, not an RGB value.
                const std::uint32_t want = depth == pc::terminal::ColourDepth::truecolour
                                               ? rgb(screen, index)
                                               : pc::terminal::testing::indexed | static_cast<std::uint32_t>(16 + index);
                const auto got = shown_colour(terminal.cell(column, row));
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << column << "," << row << ": " << std::hex << got.value_or(0) << " for "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);

        // One cell changes colour: that cell alone is sent.
        for (int y = 50; y < 55; ++y)
            for (int x = 40; x < 44; ++x) screen.set_pixel(x, y, 200);
        // The repainted block is cell (10, 10), which held index (70 + 310) % 216 = 164, so 200 is
        // a real change.
        terminal.reset_counts();
        ASSERT_TRUE(terminal.feed(picture.update(screen, std::nullopt, size))) << terminal.error();
        EXPECT_EQ(terminal.symbols(), 1);
        EXPECT_EQ(shown_colour(terminal.cell(10, 10)),
                  depth == pc::terminal::ColourDepth::truecolour ? rgb(screen, 200) : pc::terminal::testing::indexed | 216u);
    }
}

TEST(SymbolPicture, HalvesOfACellKeepTheirColours)
{
    // Top half white, bottom half red in every cell: a half block with the
    // two colours, never a blend.
    pc::Screen screen;
    screen.set_palette_entry(1, {63, 0, 0});
    screen.set_palette_entry(2, {63, 63, 63});
    // Rows 0 to 4 of every ten are white and 5 to 9 red, so the edge falls in the middle of a cell
    // 10 rows high.
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) screen.set_pixel(x, y, y % 10 < 5 ? 2 : 1);
    Capabilities capabilities;
    capabilities.depth = pc::terminal::ColourDepth::truecolour;
    Picture picture(capabilities);
    Emulator terminal(80, 20, 8, 24); // cells of 4 x 10 screen pixels
    ASSERT_TRUE(terminal.feed(picture.update(screen, std::nullopt, {80, 20, 640, 480}))) << terminal.error();
    const auto& cell = terminal.cell(picture.layout().left + 3, picture.layout().top + 2);
    // Two encodings look the same: an upper half block in white on red, or a lower half block in
    // red on white. Either is accepted.
    const bool upper = cell.symbol == U'\u2580' && cell.foreground == 0xffffff && cell.background == 0xff0000;
    const bool lower = cell.symbol == U'\u2584' && cell.foreground == 0xff0000 && cell.background == 0xffffff;
    EXPECT_TRUE(upper || lower) << std::hex << static_cast<std::uint32_t>(cell.symbol) << " " << cell.foreground << " "
                                << cell.background;
}

} // namespace
