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

namespace {

namespace fs = std::filesystem;

struct DecodedPng {
    int width = 0, height = 0, bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    png_uint_32 ppu_x = 0, ppu_y = 0;
    std::vector<std::uint8_t> pixels;
};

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
    if (png_get_PLTE(png, info, &palette, &entries)) out.palette.assign(palette, palette + entries);
    int unit = 0;
    png_get_pHYs(png, info, &out.ppu_x, &out.ppu_y, &unit);
    out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
    for (int y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + y * out.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return out;
}

// This process's scratch folders, removed when the tests end.
const fs::path& scratch_root()
{
    static const struct Root {
        fs::path path = fs::temp_directory_path() / ("pc-png-" + std::to_string(getpid()));
        ~Root() { fs::remove_all(path); }
    } root;
    return root.path;
}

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
    EXPECT_EQ(png.palette[63].green, (31 * 255 + 31) / 63);
    EXPECT_EQ(png.palette[63].blue, 4);
    EXPECT_EQ(png.palette[15].red, 255) << "entries not set keep the default palette";
    EXPECT_EQ(png.ppu_x, 6u);
    EXPECT_EQ(png.ppu_y, 5u);
    ASSERT_EQ(png.pixels.size(), static_cast<std::size_t>(pc::screen_bytes));
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), screen.pixels().begin()));
}

TEST(FrameRecorder, NumbersFramesAndSkipsAnUnchangedScreen)
{
    const fs::path dir = scratch("frames") / "nested";
    pc::FrameRecorder recorder(dir);
    std::string error;
    ASSERT_TRUE(recorder.prepare(error)) << error;
    pc::Screen screen;
    EXPECT_TRUE(recorder.save_if_changed(screen, error));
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
    rlimit small = saved;
    small.rlim_cur = 100;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    screen.set_pixel(1, 1, 1);
    const bool saved_frame = recorder.save_if_changed(screen, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_frame);
    EXPECT_EQ(error, (dir / "frame-0002.png").string() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "only the first frame";
}

TEST(FrameRecorder, ReportsADirectoryItCannotMake)
{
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
