/*
 * Checks that the generated pictures suit what the installer draws over them, and that the files
 * on disk hold those pictures. drawn renders a picture into a fresh screen; flood imitates the
 * installer's fill and brightness compares colours. The screen tests take their positions from the
 * constants in disk_pictures.h, so a layout change there moves the probes with it. The last test
 * writes a whole disk to a temporary directory and reads it back through the functions in
 * screen_files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>
#include <vector>

#include "tools/disk_pictures.h"
#include "tools/screen_files.h"

namespace {

namespace fs = std::filesystem;
using tools::Rect;

// Corners belong to the rectangle, as in Rect itself.
bool inside(Rect r, int x, int y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// The installer's flood fill: 4-connected, over the seed's colour.  Returns
// every pixel it would paint.
std::vector<std::pair<int, int>> flood(const pc::Screen& screen, int seed_x, int seed_y)
{
    // Fixed before the search starts: a pixel joins the region by having the seed's colour, not by
    // differing from an outline.
    const std::uint8_t colour = screen.pixel(seed_x, seed_y);
    std::vector<bool> seen(pc::screen_bytes, false);
    // A list of pixels still to visit takes the place of recursion, which could go as deep as the
    // region has pixels.
    std::vector<std::pair<int, int>> todo{{seed_x, seed_y}}, painted;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        // Neighbours are pushed unchecked, so this must come before the index is worked out: x =
        // 320 would otherwise stand for the first pixel of the next row.
        if (x < 0 || y < 0 || x >= pc::screen_width || y >= pc::screen_height) continue;
        const std::size_t at = static_cast<std::size_t>(y * pc::screen_width + x);
        // A pixel can be pushed by several neighbours; seen lets it into the result once, which
        // keeps the count exact.
        if (seen[at] || screen.pixel(x, y) != colour) continue;
        seen[at] = true;
        painted.emplace_back(x, y);
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    return painted;
}

// A rough weighting for comparisons, with green counting most: white (63,63,63) gives 630, cyan
// (0,63,63) gives 441, black 0.
int brightness(const pc::Palette& p, std::uint8_t index)
{
    const pc::Rgb6 c = p[index];
    return c.red * 3 + c.green * 6 + c.blue;
}

pc::Screen drawn(void (*draw)(pc::Screen&))
{
    pc::Screen screen;
    draw(screen);
    return screen;
}

// Requires a closed, single-coloured outline around a black inside, then fills each box repeatedly
// to show that the paint covers the inside and stays there.
TEST(OptionsScreen, EachToggleInsideIsOneRegionTheFillCannotLeave)
{
    pc::Screen screen = drawn(tools::draw_options_screen);
    for (const Rect box : tools::toggle_boxes) {
        SCOPED_TRACE("box at " + std::to_string(box.x1) + "," + std::to_string(box.y1));
        // The box without its outline: for {58, 48, 70, 58} that is 59..69 by 49..57, or 99
        // pixels.
        const Rect in{box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1};
        const std::uint8_t inside_colour = screen.pixel(box.x1 + 4, box.y1 + 4);
        // As the installer paints a box it unticks, so a box ticked and
        // unticked again looks like one never ticked.
        EXPECT_EQ(inside_colour, tools::colour_black);

        // Collects the colours along all four sides; a set of size 1 means the outline is unbroken
        // and of one colour.
        std::set<std::uint8_t> outline;
        for (int x = box.x1; x <= box.x2; ++x) outline.insert({screen.pixel(x, box.y1), screen.pixel(x, box.y2)});
        for (int y = box.y1; y <= box.y2; ++y) outline.insert({screen.pixel(box.x1, y), screen.pixel(box.x2, y)});
        ASSERT_EQ(outline.size(), 1u);
        const std::uint8_t outline_colour = *outline.begin();
        // Were the outline in either state's colour, a fill over that colour would run into it.
        EXPECT_NE(outline_colour, tools::colour_black);
        EXPECT_NE(outline_colour, tools::colour_chosen);
        EXPECT_NE(outline_colour, inside_colour);

        // Filled as the installer does, with either state's colour in turn.
        for (const std::uint8_t fill : {tools::colour_chosen, tools::colour_black, tools::colour_chosen}) {
            const auto painted = flood(screen, box.x1 + 4, box.y1 + 4);
            // The right count together with the bounds test below means that the whole inside was
            // painted. A stray mark inside would make the count fall short.
            EXPECT_EQ(painted.size(), static_cast<std::size_t>((in.x2 - in.x1 + 1) * (in.y2 - in.y1 + 1)));
            for (const auto& [x, y] : painted) {
                ASSERT_TRUE(inside(in, x, y)) << "fill leaks to " << x << "," << y;
                // Painting for real matters, because the next round must start from the colour
                // this one left behind.
                screen.set_pixel(x, y, fill);
            }
        }
    }
}

TEST(OptionsScreen, LabelsEachToggleAndShowsRaisedButtons)
{
    const pc::Screen screen = drawn(tools::draw_options_screen);
    for (const Rect box : tools::toggle_boxes) {
        int white = 0;
        // Looks at the rows beside the box, from two columns past its right edge, so the outline
        // itself is not counted.
        for (int y = box.y1; y <= box.y2; ++y)
            for (int x = box.x2 + 2; x < pc::screen_width; ++x) white += screen.pixel(x, y) == tools::colour_white;
        EXPECT_GT(white, 100) << "no label beside the box at y " << box.y1;
    }
    for (const Rect button : {tools::options_continue_button, tools::options_quit_button, tools::path_continue_button,
                              tools::path_quit_button}) {
        // The top edge tells the screens apart: 167 for the options buttons, 159 for the path
        // ones. The conditional yields a temporary, which the reference keeps alive for this round
        // of the loop.
        const pc::Screen& s = button.y1 == tools::options_continue_button.y1 ? screen : drawn(tools::draw_path_screen);
        const int middle = (button.y1 + button.y2) / 2;
        const int centre = (button.x1 + button.x2) / 2;
        auto at = [&](int x, int y) { return brightness(s.palette(), s.pixel(x, y)); };
        // Raised means lit from the top left, so the left and top edges must be brighter than the
        // right and bottom. Each edge is sampled at its middle; the first button's are at x 89 and
        // y 178.
        EXPECT_GT(at(button.x1, middle), at(button.x2, middle));
        EXPECT_GT(at(centre, button.y1), at(centre, button.y2));
    }
}

TEST(CopyScreen, LeavesADarkPlainAreaForWhiteProgressLines)
{
    const pc::Screen screen = drawn(tools::draw_copy_screen);
    const Rect area = tools::progress_area;
    // The corner pixel sets the colour that the rest of the area must share.
    const std::uint8_t plain = screen.pixel(area.x1, area.y1);
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x) ASSERT_EQ(screen.pixel(x, y), plain) << x << "," << y;
    // With white at 630, the background must stay below 210.
    EXPECT_LT(brightness(screen.palette(), plain) * 3, brightness(screen.palette(), tools::colour_white));
    int title = 0;
    // Rows 0 to 29 end above the progress area, which starts at 36, so white found here belongs to
    // the heading.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < pc::screen_width; ++x) title += screen.pixel(x, y) == tools::colour_white;
    EXPECT_GT(title, 50);
}

TEST(Pictures, UseTheInstallersPaletteAndNeverColour255)
{
    const pc::Palette palette = tools::installer_palette();
    EXPECT_EQ(palette[0], (pc::Rgb6{0, 0, 0}));
    EXPECT_EQ(palette[15], (pc::Rgb6{63, 63, 63}));
    EXPECT_EQ(palette[11], (pc::Rgb6{0, 63, 63}));
    for (auto draw : {tools::draw_options_screen, tools::draw_path_screen, tools::draw_copy_screen}) {
        const pc::Screen screen = drawn(draw);
        EXPECT_EQ(screen.palette(), palette);
        std::set<std::uint8_t> used(screen.pixels().begin(), screen.pixels().end());
        EXPECT_EQ(used.count(tools::colour_unused), 0u);
        // The chosen colour must not occur in a fresh picture, since it appears only when the
        // installer fills a box.
        EXPECT_EQ(used.count(tools::colour_chosen), 0u);
        EXPECT_GT(used.size(), 5u);
    }
}

TEST(DiskFiles, HoldThePicturesPaletteAndReadMe)
{
    // Neither "disk" nor its parent exists at first, so write_disk_files has to create both
    // levels. The process id keeps parallel runs apart.
    const fs::path dir = fs::temp_directory_path() / ("disk-files-test-" + std::to_string(getpid())) / "disk";
    fs::remove_all(dir.parent_path());
    std::string error;
    ASSERT_TRUE(tools::write_disk_files(dir, error)) << error;

    struct Picture {
        const char* name;
        void (*draw)(pc::Screen&);
    };
    for (const Picture& p : {Picture{"INST1.IMG", tools::draw_options_screen},
                             Picture{"INST2.IMG", tools::draw_path_screen},
                             Picture{"INST2A.IMG", tools::draw_copy_screen}}) {
        // Read raw first, to check the exact length and the zero header: read_screen_image would
        // accept a longer file and ignores the header.
        std::ifstream in(dir / p.name, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(tools::image_file_bytes)) << p.name;
        EXPECT_EQ(std::vector<char>(bytes.begin(), bytes.begin() + 4), std::vector<char>(4, 0)) << p.name;
        pc::Screen loaded;
        ASSERT_TRUE(tools::read_screen_image(dir / p.name, loaded, error)) << error;
        // Compares pixels alone, as an image file carries no palette; INST.PAL is checked
        // separately below.
        EXPECT_EQ(loaded.pixels(), drawn(p.draw).pixels()) << p.name;
    }
    pc::Palette palette;
    ASSERT_TRUE(tools::read_palette(dir / "INST.PAL", palette, error)) << error;
    EXPECT_EQ(palette, tools::installer_palette());

    // Binary mode keeps the DOS line ends from being translated before the comparison.
    std::ifstream in(dir / "READ.ME", std::ios::binary);
    const std::string read_me{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(read_me, tools::read_me_text());
    EXPECT_NE(read_me.find("ZEDENGSR.ZIP"), std::string::npos);
    EXPECT_EQ(read_me.substr(read_me.size() - 2), "\r\n");
    fs::remove_all(dir.parent_path());
}

} // namespace
