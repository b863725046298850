// The window's picture of itself, without a desktop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <png.h>

#include "pc/window/shown_picture.h"

namespace {

namespace fs = std::filesystem;
using pc::present::place_screen;

// Makes a test image whose pixels all differ, so that a pixel fetched from the wrong place cannot
// match by chance. The multiplier is odd, so the low 24 bits do not repeat within 2^24 pixels, and
// 320 x 200 needs only 64000. The top byte is forced to opaque: pixel 1 is 0xff3779b1.
std::vector<std::uint32_t> numbered(int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xff000000u;
    return pixels;
}

// At a whole multiple each pixel of the box is the source pixel under its
// centre; in a smaller box, the sharp scaling's.
TEST(ShownPicture, DrawsTheBoxAsTheWindowDoes)
{
    const std::vector<std::uint32_t> screen = numbered(320, 200);
    // Columns double exactly, but 200 rows over 480 come to 2.4 each, so a screen row covers two
    // or three rows of the box.
    const auto twice = pc::present::Placement{{0, 0, 640, 480}, {}, true};
    const std::vector<std::uint32_t> shown = pc::window::shown_pixels(screen.data(), 320, 200, twice);
    // Stops here on a wrong size, since the checks below index up to the last row.
    ASSERT_EQ(shown.size(), 640u * 480u);
    // Row 5 of the box is in screen row 2 ((2 * 5 + 1) * 200 / 960); 11 in 4.
    EXPECT_EQ(shown[5 * 640 + 7], screen[2 * 320 + 3]);
    EXPECT_EQ(shown[11 * 640 + 639], screen[4 * 320 + 319]);
    // The last row must stay inside the screen: (2 * 479 + 1) * 200 / 960 is 199.
    EXPECT_EQ(shown[479 * 640], screen[199 * 320]);

    const pc::present::Placement small = place_screen(300, 200, false);
    ASSERT_FALSE(small.nearest);
    EXPECT_EQ(pc::window::shown_pixels(screen.data(), 320, 200, small),
              pc::present::sharp_scale(screen.data(), 320, 200, small.box.width, small.box.height));
}

// A fixed time, so that the file names can be written out in full. Years count from 1900 and
// months from 0, so month 11 is December.
std::tm evening()
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 21;
    time.tm_hour = 18;
    time.tm_min = 45;
    time.tm_sec = 1;
    return time;
}

// The last argument is the attempt: the first adds no suffix, the third adds "-3".
TEST(ShownPicture, NamesThePictureByProgramAndLocalTime)
{
    const std::tm time = evening();
    EXPECT_EQ(pc::window::picture_name("plot3d", time, 1), "plot3d-2026-12-21-184501.png");
    EXPECT_EQ(pc::window::picture_name("install", time, 3), "install-2026-12-21-184501-3.png");
}

// A name that is taken, even by a dangling symlink, is never written
// through: the next attempt's suffix is.
TEST(ShownPicture, SavesUnderAFreeNameAndNeverReplacesAFile)
{
    const fs::path dir = fs::temp_directory_path() / ("shown-picture-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    // save_picture takes no directory and writes to the current one, so the test moves there
    // first.
    fs::current_path(dir);
    const std::vector<std::uint32_t> pixels = {0xff102030u, 0xff405060u};
    std::string error;
    const auto first = pc::window::save_picture("plot3d", evening(), pixels, 2, 1, error);
    ASSERT_EQ(first, "plot3d-2026-12-21-184501.png") << error;
    // The link's target does not exist, so a check that follows links would call this name free,
    // and writing to it would create "elsewhere".
    fs::create_symlink(dir / "elsewhere", dir / "plot3d-2026-12-21-184501-2.png");
    const auto second = pc::window::save_picture("plot3d", evening(), pixels, 2, 1, error);
    fs::current_path(previous);
    EXPECT_EQ(second, "plot3d-2026-12-21-184501-3.png") << error;
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));

    std::FILE* in = std::fopen((dir / *first).c_str(), "rb");
    ASSERT_TRUE(in);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 2u);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    png_byte row[6];
    png_read_row(png, row, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    // The alpha byte is dropped and the rest stored as red, green, blue: 0xff102030 becomes 0x10,
    // 0x20, 0x30.
    EXPECT_EQ(std::vector<int>(row, row + 6), (std::vector<int>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    fs::remove_all(dir);
}

} // namespace
