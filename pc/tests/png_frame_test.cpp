/*
 * Writes screens to PNG files, reads them back through libpng and compares what was stored with
 * the screen. Single frames come first: indexed at the screen's own size and at whole multiples of
 * 320 x 240, RGB at other sizes. The recorder tests then cover numbering, skipped screens and
 * failures; a recorder is prepared before it saves. The tests share one scratch root per process,
 * and each takes its own names below it so that none sees another's files.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <png.h>
#include <vector>

#include "pc/png_frame.h"
#include "pc/present/box.h"
#include "pc/scaled_png.h"

namespace {

namespace fs = std::filesystem;

struct DecodedPng {
    int width = 0, height = 0, bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    png_uint_32 ppu_x = 0, ppu_y = 0;
    std::vector<std::uint8_t> pixels;
};

// No conversions are asked of libpng, so the pixels keep their stored form: one byte an index at 8
// bits, or three bytes a pixel for RGB. Rows are packed without gaps.
DecodedPng decode(const fs::path& file)
{
    DecodedPng out;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette belongs to libpng and goes with the read struct, so it is copied; without a PLTE
    // chunk the vector stays empty.
    if (png_get_PLTE(png, info, &palette, &entries)) out.palette.assign(palette, palette + entries);
    int unit = 0;
    png_get_pHYs(png, info, &out.ppu_x, &out.ppu_y, &unit);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    out.pixels.resize(row_bytes * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + y * row_bytes, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return out;
}

// This process's scratch folders, removed when the tests end.
const fs::path& scratch_root()
{
    // Made at the first call and destroyed at process exit, which removes the folder. The process
    // id keeps runs at the same time apart.
    static const struct Root {
        fs::path path = fs::temp_directory_path() / ("pc-png-" + std::to_string(getpid()));
        ~Root() { fs::remove_all(path); }
    } root;
    return root.path;
}

// Clears what has this name but does not create it, so a caller can make a directory, a plain file
// or nothing there.
fs::path scratch(const char* name)
{
    const fs::path dir = scratch_root() / name;
    fs::remove_all(dir);
    return dir;
}

TEST(PngFrame, HoldsTheIndicesThePaletteAndThePixelShape)
{
    pc::Screen screen;
    screen.set_pixel(0, 0, 63);
    screen.set_pixel(319, 199, 200);
    screen.set_palette_entry(63, {63, 31, 1});
    const fs::path dir = scratch("one");
    fs::create_directories(dir);
    std::string error;
    ASSERT_TRUE(pc::write_png_frame(dir / "f.png", screen, error)) << error;

    const DecodedPng png = decode(dir / "f.png");
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette[63].red, 255);
    // The scaling rounds to the nearest: (31 * 255 + 31) / 63 is 7936 / 63, so 125, and an
    // intensity of 1 gives 286 / 63, so 4.
    EXPECT_EQ(png.palette[63].green, (31 * 255 + 31) / 63);
    EXPECT_EQ(png.palette[63].blue, 4);
    EXPECT_EQ(png.palette[15].red, 255) << "entries not set keep the default palette";
    // 6 pixels across take the room of 5 down: 320 / 6 to 200 / 5 is 4:3, the shape the picture is
    // shown in.
    EXPECT_EQ(png.ppu_x, 6u);
    EXPECT_EQ(png.ppu_y, 5u);
    ASSERT_EQ(png.pixels.size(), static_cast<std::size_t>(pc::screen_bytes));
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), screen.pixels().begin()));
}

// Every pixel different from its neighbours, so that a row or column taken
// from the wrong place shows.
pc::Screen patterned_screen()
{
    pc::Screen screen;
    // The cast wraps at 256: a step right adds 7 and a step down 13, so pixel (37, 0) comes to 259
    // and holds 3.
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>(x * 7 + y * 13));
    screen.set_palette_entry(7, {63, 0, 30});
    return screen;
}

// At whole multiples of 320 x 240 a frame stays indexed, each output pixel
// the screen pixel the window shows there; 4:3 sizes that are not such a
// multiple, and 320 x 200 itself, are not.
TEST(PngFrame, AtAWholeMultipleStaysIndexedAsTheWindowShowsIt)
{
    // Both sides need the same factor: 640 x 720 is twice 320 but three times 240, so it does not
    // count as whole.
    const struct {
        pc::FrameSize size;
        bool whole;
    } sizes[] = {{{320, 240}, true}, {{640, 480}, true}, {{960, 720}, true}, {{320, 200}, false},
                 {{640, 400}, false}, {{800, 600}, false}, {{640, 720}, false}, {{1, 1}, false}};
    for (const auto& c : sizes) EXPECT_EQ(pc::is_whole_multiple(c.size), c.whole) << c.size.width << "x" << c.size.height;

    const pc::Screen screen = patterned_screen();
    const fs::path dir = scratch("whole");
    fs::create_directories(dir);
    for (const pc::FrameSize size : {pc::FrameSize{320, 240}, pc::FrameSize{640, 480}}) {
        std::string error;
        ASSERT_TRUE(pc::write_png_frame(dir / "f.png", screen, size, error)) << error;
        const DecodedPng png = decode(dir / "f.png");
        ASSERT_EQ(png.width, size.width);
        ASSERT_EQ(png.height, size.height);
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(png.palette.size(), 256u);
        EXPECT_EQ(png.palette[7].red, 255);
        EXPECT_EQ(png.ppu_x, png.ppu_y) << "square pixels";
        const pc::present::PictureBox box{0, 0, size.width, size.height};
        int wrong = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const pc::MouseState shown = pc::present::screen_pixel_at(box, x, y);
                wrong += png.pixels[static_cast<std::size_t>(y * size.width + x)] != screen.pixel(shown.x, shown.y);
            }
        EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
    }
}

// Elsewhere RGB: the shared scaler's picture in the largest 4:3 box, black
// bars beside it at any other shape.
TEST(PngFrame, ElsewhereIsTheScalersPictureBetweenBlackBars)
{
    const pc::Screen screen = patterned_screen();
    const fs::path dir = scratch("rgb");
    fs::create_directories(dir);
    // The box is the largest 4:3 one, rounded down and centred: for 1000 x 500 the width is 500 *
    // 4 / 3 = 666 and the left bar (1000 - 666) / 2 = 167. At 1 x 1 the height is 3 / 4, which
    // becomes 0.
    const struct {
        pc::FrameSize size;
        pc::present::PictureBox box;
    } cases[] = {
        {{800, 600}, {0, 0, 800, 600}},
        {{1000, 500}, {167, 0, 666, 500}}, // bars left and right
        {{300, 400}, {0, 87, 300, 225}},   // above and below
        {{1, 1}, {0, 0, 1, 0}},            // too small for any picture: black
    };
    for (const auto& c : cases) {
        ASSERT_EQ(pc::present::fit_four_by_three(c.size.width, c.size.height), c.box);
        std::string error;
        ASSERT_TRUE(pc::write_png_frame(dir / "f.png", screen, c.size, error)) << error;
        const DecodedPng png = decode(dir / "f.png");
        ASSERT_EQ(png.width, c.size.width);
        ASSERT_EQ(png.height, c.size.height);
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(png.ppu_x, png.ppu_y);
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.size.width * c.size.height * 3), 0);
        if (c.box.height > 0) {
            const std::vector<std::uint8_t> picture = pc::scaled_rgb(screen, {}, c.box.width, c.box.height);
            // Each picture row starts at its box's offset in the frame: for 300 x 400, row 0 goes
            // to byte 87 * 300 * 3 = 78300.
            for (int y = 0; y < c.box.height; ++y)
                std::copy_n(&picture[static_cast<std::size_t>(y * c.box.width * 3)], c.box.width * 3,
                            &expected[static_cast<std::size_t>(((c.box.y + y) * c.size.width + c.box.x) * 3)]);
        }
        EXPECT_TRUE(png.pixels == expected) << c.size.width << "x" << c.size.height;
    }
}

TEST(FrameRecorder, WritesAtItsSize)
{
    const fs::path dir = scratch("sized");
    pc::FrameRecorder recorder(dir, pc::FrameSize{640, 480});
    std::string error;
    ASSERT_TRUE(recorder.prepare(error)) << error;
    ASSERT_TRUE(recorder.save_if_changed(patterned_screen(), error)) << error;
    const DecodedPng png = decode(dir / "frame-0001.png");
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
}

TEST(FrameRecorder, NumbersFramesAndSkipsAnUnchangedScreen)
{
    const fs::path dir = scratch("frames") / "nested";
    pc::FrameRecorder recorder(dir);
    std::string error;
    ASSERT_TRUE(recorder.prepare(error)) << error;
    pc::Screen screen;
    EXPECT_TRUE(recorder.save_if_changed(screen, error));
    // Skipping a screen that has not changed is a success too: three calls return true and two
    // files appear.
    EXPECT_TRUE(recorder.save_if_changed(screen, error));
    screen.set_pixel(1, 1, 1);
    EXPECT_TRUE(recorder.save_if_changed(screen, error));
    EXPECT_EQ(recorder.frames_saved(), 2);
    EXPECT_TRUE(fs::exists(dir / "frame-0001.png"));
    EXPECT_TRUE(fs::exists(dir / "frame-0002.png"));
    EXPECT_FALSE(fs::exists(dir / "frame-0003.png"));
}

// A planted symlink is replaced, not written through; a frame that cannot
// be written whole is not left behind, and the message names it.
TEST(FrameRecorder, WritesAFrameWholeOrNotAtAll)
{
    const fs::path dir = scratch("planted");
    fs::create_directories(dir);
    const fs::path victim = scratch("victim");
    std::FILE* f = std::fopen(victim.c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
    fs::create_symlink(victim, dir / "frame-0001.png");

    pc::FrameRecorder recorder(dir);
    std::string error;
    ASSERT_TRUE(recorder.prepare(error));
    pc::Screen screen;
    ASSERT_TRUE(recorder.save_if_changed(screen, error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir / "frame-0001.png"));
    EXPECT_EQ(fs::file_size(victim), 4u);

    // A file size limit makes every write past 100 bytes fail.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Just the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    rlimit small = saved;
    small.rlim_cur = 100;
    // By default this signal ends the process; with it ignored, the write fails with EFBIG
    // instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Without a change the save would be skipped and return true.
    screen.set_pixel(1, 1, 1);
    const bool saved_frame = recorder.save_if_changed(screen, error);
    // The limit holds for the whole process, so it is put back before the checks below can write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_frame);
    EXPECT_EQ(error, (dir / "frame-0002.png").string() + ": " + std::strerror(EFBIG));
    // Counts all entries, so a leftover partial file under another name would show as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "only the first frame";
}

TEST(FrameRecorder, ReportsADirectoryItCannotMake)
{
    // A plain file stands where a directory is needed, so nothing can be made below it. Its parent
    // is made first because this test may run alone.
    const fs::path file = scratch("blocker");
    fs::create_directories(file.parent_path());
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    pc::FrameRecorder recorder(file / "sub");
    std::string error;
    EXPECT_FALSE(recorder.prepare(error));
    EXPECT_NE(error.find("sub"), std::string::npos);
}

} // namespace
