/*
 * Runs the imgtool command inside the test process and checks its exit status, its two output
 * streams and the files it leaves. The tests build screen images, palettes and PNGs from formulas
 * in a scratch directory, pass their paths to `run`, then read the results back with small readers
 * of their own. PNG fixtures and PNG checks go straight through libpng, so a mistake in the tool's
 * conversion is not hidden by using the same code on both sides. Across the tests, status 0 means
 * success, 1 a file that was refused or could not be used, and 2 a bad command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "pc/testing/run_process.h"
#include "tools/disk_pictures.h"
#include "tools/imgtool_command.h"
#include "tools/screen_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test an empty directory and captured output. The process id in the directory name
// keeps test processes that run at the same time apart.
class Imgtool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("imgtool-test-" + std::to_string(getpid()));
        // A directory left by an earlier process with the same id would make the checks that an
        // output does not exist fail, so it goes first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Only joins the name to the directory. The file need not exist, which the tests for missing
    // inputs and unwritten outputs rely on.
    std::string path(const char* name) const { return (dir_ / name).string(); }

    // Runs one command line, given without the program name, and returns its exit status. Both
    // streams are emptied first, so `out_` and `err_` hold the text of the latest call alone;
    // check them before calling again.
    int run(std::vector<std::string> args)
    {
        out_.str("");
        err_.str("");
        return tools::run_imgtool(args, out_, err_);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

void write_file(const std::string& file, const Bytes& bytes)
{
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file, so the tool can read it as soon as the function returns.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened comes back as an empty vector, which then fails the comparison in
// the caller.
Bytes read_file(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // Stream iterators do not convert to bytes, so the braces pick the constructor that takes a
    // range, not a list of two elements.
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every index appears, in a pattern that tells rows and columns apart.
Bytes sample_image()
{
    // The four header bytes stay zero, and the pixels follow row by row: the last one, x 319 and y
    // 199, lands at 4 + 199 * 320 + 319 = 64003.
    Bytes image(tools::image_file_bytes, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            image[static_cast<std::size_t>(4 + y * 320 + x)] = static_cast<std::uint8_t>(x * 7 + y * 3);
    return image;
}

// Every 6-bit value in every channel.
Bytes sample_palette()
{
    Bytes palette(768);
    // The `i / 64` term keeps entries from repeating. Byte 192, the red of entry 64, is (960 + 3)
    // % 64 = 3, where without the term it would be 0, the same as entry 0.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>((i * 5 + i / 64) % 64);
    return palette;
}

// A PNG written straight through libpng, for the shapes imgtool meets.
void write_png(const std::string& file, int width, int height, int colour_type, int bit_depth,
               const std::vector<png_color>& palette, std::uint8_t (*index)(int x, int y))
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    // In a helper this leaves the helper, not the test. The test carries on with the failure
    // recorded.
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    const int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    // Pixels to a byte: 4 at 2 bits, 1 at 8 bits.
    const int per_byte = 8 / bit_depth;
    for (int y = 0; y < height; ++y) {
        // One byte per channel is enough at 8 bits and more than enough for packed rows. At 2 bits
        // a 320-pixel row fills 80 bytes, and libpng reads no further. An RGB row stays black and
        // `index` is not called, so it may be null for that type.
        Bytes row(static_cast<std::size_t>(width * channels), 0);
        if (colour_type == PNG_COLOR_TYPE_PALETTE) {
            // Pack the indices, the leftmost in the high bits.
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x / per_byte)] |= static_cast<std::uint8_t>(
                    index(x, y) << (8 - bit_depth * (x % per_byte + 1)));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// Returns the palette as stored in the PNG, or an empty vector when the file does not open or has
// no palette.
std::vector<png_color> read_plte(const std::string& file)
{
    std::vector<png_color> entries;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return entries;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    // libpng owns the array behind `palette`, so the entries are copied out before the structures
    // are destroyed.
    if (png_get_PLTE(png, info, &palette, &count)) entries.assign(palette, palette + count);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return entries;
}

TEST_F(Imgtool, RoundTripsAnImageAndPaletteThroughPngUnchanged)
{
    write_file(path("IN.IMG"), sample_image());
    write_file(path("IN.PAL"), sample_palette());
    ASSERT_EQ(run({"to-png", path("IN.IMG"), path("IN.PAL"), path("SCREEN.png")}), 0) << err_.str();
    // The sample palette is not the installer's, so `--force` is needed to get past the palette
    // check.
    ASSERT_EQ(run({"from-png", "--force", path("SCREEN.png"), path("OUT.IMG"), path("OUT.PAL")}), 0) << err_.str();
    EXPECT_EQ(read_file(path("OUT.IMG")), sample_image());
    EXPECT_EQ(read_file(path("OUT.PAL")), sample_palette());

    // In the PNG the palette is at 8 bits.
    const std::vector<png_color> plte = read_plte(path("SCREEN.png"));
    ASSERT_EQ(plte.size(), 256u);
    const Bytes six = sample_palette();
    for (std::size_t i = 0; i < 256; ++i) {
        // Adding 31, half of 63, rounds to the nearest value: 15 becomes (3825 + 31) / 63 = 61.
        // Going back, 61 * 63 / 255 is about 15.07, which rounds to 15 again, so the trip loses
        // nothing.
        EXPECT_EQ(plte[i].red, (six[3 * i] * 255 + 31) / 63) << i;
        EXPECT_EQ(plte[i].blue, (six[3 * i + 2] * 255 + 31) / 63) << i;
    }
}

TEST_F(Imgtool, TakesTheFirstScreenOfALongerImage)
{
    Bytes longer = sample_image();
    longer[0] = 0x12;  // whatever the header holds
    // The 500 extra bytes must be ignored, and the header byte set above must not survive: the
    // expected output is the plain sample with its zero header.
    longer.insert(longer.end(), 500, 0xEE);
    write_file(path("LONG.IMG"), longer);
    write_file(path("IN.PAL"), sample_palette());
    ASSERT_EQ(run({"to-png", path("LONG.IMG"), path("IN.PAL"), path("SCREEN.png")}), 0) << err_.str();
    // Here `--force` follows the input path, so options are accepted between file names as well as
    // before them.
    ASSERT_EQ(run({"from-png", path("SCREEN.png"), "--force", path("OUT.IMG"), path("OUT.PAL")}), 0) << err_.str();
    EXPECT_EQ(read_file(path("OUT.IMG")), sample_image());
}

TEST_F(Imgtool, ExpandsPackedIndicesAndPadsAShortPalette)
{
    // The colours show that scaling to 6 bits rounds to nearest. 128 * 63 / 255 is about 31.6 and
    // gives 32, and 4 gives 1; cutting off the fraction would give 31 and 0.
    const std::vector<png_color> palette = {{0, 0, 0}, {255, 128, 4}, {40, 80, 120}, {255, 255, 255}};
    write_png(path("SMALL.png"), 320, 200, PNG_COLOR_TYPE_PALETTE, 2, palette,
              [](int x, int y) { return static_cast<std::uint8_t>((x + y / 2) % 4); });
    ASSERT_EQ(run({"from-png", "--force", path("SMALL.png"), path("OUT.IMG"), path("OUT.PAL")}), 0) << err_.str();
    const Bytes image = read_file(path("OUT.IMG"));
    ASSERT_EQ(image.size(), static_cast<std::size_t>(tools::image_file_bytes));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), Bytes(4, 0));
    for (int y : {0, 1, 2, 3, 199})
        for (int x : {0, 1, 2, 3, 4, 318, 319})
            EXPECT_EQ(image[static_cast<std::size_t>(4 + y * 320 + x)], (x + y / 2) % 4) << x << "," << y;
    // Four entries fill the first 12 bytes. The other 252 entries must be written as black, to
    // bring the file to its fixed 768 bytes.
    Bytes expected_palette(768, 0);
    const Bytes first = {0, 0, 0, 63, 32, 1, 10, 20, 30, 63, 63, 63};
    std::copy(first.begin(), first.end(), expected_palette.begin());
    EXPECT_EQ(read_file(path("OUT.PAL")), expected_palette);
}

TEST_F(Imgtool, RefusesBadFilesWithOneLine)
{
    write_file(path("GOOD.IMG"), sample_image());
    write_file(path("GOOD.PAL"), sample_palette());
    write_file(path("SHORT.IMG"), Bytes(100, 0));
    write_file(path("SHORT.PAL"), Bytes(700, 0));
    write_file(path("LONG.PAL"), Bytes(769, 0));
    Bytes bright = sample_palette();
    // 64 is the first value past the 6-bit range, and the message must name this byte's offset.
    bright[17] = 64;
    write_file(path("BRIGHT.PAL"), bright);
    write_file(path("TEXT.png"), Bytes{'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0, 0});
    write_png(path("RGB.png"), 320, 200, PNG_COLOR_TYPE_RGB, 8, {}, nullptr);
    // The return type is spelled out because the lambda has to convert to a pointer to a function
    // returning `std::uint8_t`; a plain 0 would make it return int.
    auto zero = [](int, int) -> std::uint8_t { return 0; };
    write_png(path("NARROW.png"), 319, 200, PNG_COLOR_TYPE_PALETTE, 8, {{1, 2, 3}}, zero);
    write_png(path("FULL.png"), 320, 200, PNG_COLOR_TYPE_PALETTE, 8, {{1, 2, 3}}, zero);
    Bytes cut = read_file(path("FULL.png"));
    // Half the file still holds the 8-byte PNG signature, so it passes for a PNG until its data
    // runs out.
    cut.resize(cut.size() / 2);
    write_file(path("CUT.png"), cut);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is matched as a prefix, so the CUT.png case leaves the reason open. NARROW.png
    // also has a one-entry palette, yet the size is what must be reported, so size is checked
    // before palette. The last case needs `--force`, or the palette would be refused before the
    // output directory matters.
    const std::vector<Case> cases = {
        {{"to-png", path("SHORT.IMG"), path("GOOD.PAL"), path("o.png")},
         path("SHORT.IMG") + ": 100 bytes; a screen image holds at least 64004"},
        {{"to-png", path("GOOD.IMG"), path("SHORT.PAL"), path("o.png")},
         path("SHORT.PAL") + ": 700 bytes; a palette holds 768"},
        {{"to-png", path("GOOD.IMG"), path("LONG.PAL"), path("o.png")},
         path("LONG.PAL") + ": 769 bytes; a palette holds 768"},
        {{"to-png", path("GOOD.IMG"), path("BRIGHT.PAL"), path("o.png")},
         path("BRIGHT.PAL") + ": byte 17 is 64; palette values run 0..63"},
        {{"to-png", path("MISSING.IMG"), path("GOOD.PAL"), path("o.png")},
         path("MISSING.IMG") + ": No such file or directory"},
        {{"to-png", path("GOOD.IMG"), path("GOOD.PAL"), path("no/such/dir/o.png")},
         path("no/such/dir/o.png") + ": No such file or directory"},
        {{"from-png", path("RGB.png"), path("o.IMG"), path("o.PAL")}, path("RGB.png") + ": not an indexed-colour PNG"},
        {{"from-png", path("NARROW.png"), path("o.IMG"), path("o.PAL")},
         path("NARROW.png") + ": 319x200 pixels; a screen image is 320x200"},
        {{"from-png", path("TEXT.png"), path("o.IMG"), path("o.PAL")}, path("TEXT.png") + ": not a PNG file"},
        {{"from-png", path("CUT.png"), path("o.IMG"), path("o.PAL")}, path("CUT.png") + ": "},
        {{"from-png", path("MISSING.png"), path("o.IMG"), path("o.PAL")},
         path("MISSING.png") + ": No such file or directory"},
        {{"from-png", "--force", path("FULL.png"), path("no/such/dir/o.IMG"), path("o.PAL")},
         path("no/such/dir/o.IMG") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 1) << c.message;
        const std::string err = err_.str();
        // `rfind` with position 0 matches only at the start of the text, so this is a test for a
        // prefix.
        EXPECT_EQ(err.rfind("imgtool: " + c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // A bad input leaves no output behind.
    EXPECT_FALSE(fs::exists(path("o.IMG")));
    // Cases share the names o.IMG and o.png, so a stray output from an earlier case would still be
    // here after the loop.
    EXPECT_FALSE(fs::exists(path("o.png")));
}

// The sample disk's palette at 8 bits, as a paint program saves it.
std::vector<png_color> installer_plte()
{
    std::vector<png_color> plte;
    for (const pc::Rgb6 c : tools::installer_palette())
        plte.push_back({pc::scale_6_to_8(c.red), pc::scale_6_to_8(c.green), pc::scale_6_to_8(c.blue)});
    return plte;
}

TEST_F(Imgtool, FromPngRefusesAPaletteTheInstallerCannotUseUnlessForced)
{
    // Column x has index x % 16, so the pixel at column 11 of the top row, after the 4-byte
    // header, must read 11.
    auto stripes = [](int x, int) { return static_cast<std::uint8_t>(x % 16); };
    write_png(path("GOOD.png"), 320, 200, PNG_COLOR_TYPE_PALETTE, 8, installer_plte(), stripes);
    ASSERT_EQ(run({"from-png", path("GOOD.png"), path("OUT.IMG"), path("OUT.PAL")}), 0) << err_.str();
    EXPECT_EQ(read_file(path("OUT.IMG"))[4 + 11], 11);

    std::vector<png_color> short_plte = installer_plte();
    // The 16 entries left are correct in themselves, so the count alone is the reason for refusal.
    short_plte.resize(16);
    std::vector<png_color> swapped = installer_plte();
    // Both 11 and 12 are now wrong, and the message must name the lower one. Its colours are given
    // in 6 bits, as in the palette file.
    std::swap(swapped[11], swapped[12]);
    std::vector<png_color> sorted = installer_plte();
    std::swap(sorted[0], sorted[200]);
    std::vector<png_color> grey_text = installer_plte();
    // In 6 bits, 200 * 63 / 255 is about 49.4, hence the 49 in the expected message.
    grey_text[15] = {200, 200, 200};
    struct Case {
        const char* name;
        std::vector<png_color> plte;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"SHORT.png", short_plte, "the palette has 16 entries; the installer's pictures need all 256"},
        {"SWAPPED.png", swapped, "palette entry 11 is (60,52,24), not (0,63,63), the colour of a chosen archive's box"},
        {"SORTED.png", sorted, "palette entry 0 is "},
        {"GREY.png", grey_text, "palette entry 15 is (49,49,49), not (63,63,63), the colour of the progress lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous run that succeeded left this file behind. Without removing it, the check
        // that a refusal writes nothing would fail.
        fs::remove(path("OUT.IMG"));
        write_png(path(c.name), 320, 200, PNG_COLOR_TYPE_PALETTE, 8, c.plte, stripes);
        EXPECT_EQ(run({"from-png", path(c.name), path("OUT.IMG"), path("OUT.PAL")}), 1);
        EXPECT_EQ(err_.str().rfind("imgtool: " + path(c.name) + ": " + c.message, 0), 0u) << err_.str();
        EXPECT_NE(err_.str().find("--force"), std::string::npos) << err_.str();
        EXPECT_FALSE(fs::exists(path("OUT.IMG")));
        EXPECT_EQ(run({"from-png", path(c.name), path("OUT.IMG"), path("OUT.PAL"), "--force"}), 0) << err_.str();
        EXPECT_TRUE(fs::exists(path("OUT.IMG")));
    }
}

// Reads an 8-bit RGB PNG as rows of bytes.
std::vector<Bytes> read_rgb(const std::string& file, png_uint_32& width, png_uint_32& height)
{
    std::vector<Bytes> rows;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
        rows.assign(height, Bytes(width * 3));
        for (Bytes& row : rows) png_read_row(png, row.data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return rows;
}

TEST_F(Imgtool, ScalesAFrameToAnySizeAndCropsIt)
{
    // Left half black, right half white, and one white line at the top.
    const std::vector<png_color> plte = {{0, 0, 0}, {255, 255, 255}};
    write_png(path("HALVES.png"), 320, 200, PNG_COLOR_TYPE_PALETTE, 8, plte,
              [](int x, int y) { return static_cast<std::uint8_t>(x >= 160 || y == 0); });
    png_uint_32 width = 0, height = 0;
    ASSERT_EQ(run({"scale", path("HALVES.png"), path("WIDE.png"), "640x480"}), 0) << err_.str();
    std::vector<Bytes> rows = read_rgb(path("WIDE.png"), width, height);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    // Output column 100 comes from source column 50, in the black half, and column 500 from 250,
    // in the white half. The offsets 0, 1 and 2 after `3 *` pick red, green and blue, so different
    // channels get sampled.
    EXPECT_EQ(rows[240][3 * 100], 0);
    EXPECT_EQ(rows[240][3 * 500 + 1], 255);
    EXPECT_EQ(rows[0][3 * 100 + 2], 255) << "the top line, 2.4 rows tall";
    EXPECT_EQ(rows[3][3 * 100], 0);

    // Down to a 2x2 icon of the middle: each pixel the mean of its area.
    ASSERT_EQ(run({"scale", "--crop=80,0,160,200", path("HALVES.png"), path("ICON.png"), "2x2"}), 0) << err_.str();
    rows = read_rgb(path("ICON.png"), width, height);
    ASSERT_EQ(width, 2u);
    EXPECT_EQ(rows[1][0], 0);
    EXPECT_EQ(rows[1][3], 255);
    EXPECT_GT(rows[0][0], 0) << "the top line shows as a shade";
    EXPECT_LT(rows[0][0], 128);

    // Sizes that are missing, incomplete or zero, and crops that leave the 320x200 picture, such
    // as 300 + 40 = 340. With 2147483647, adding the offset of 1 overflows a 32-bit int, so a
    // bounds check on the plain sum could let the crop through.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"scale", path("HALVES.png"), path("O.png")},
             {"scale", path("HALVES.png"), path("O.png"), "640"},
             {"scale", path("HALVES.png"), path("O.png"), "0x10"},
             {"scale", "--crop=300,0,40,200", path("HALVES.png"), path("O.png"), "16x16"},
             {"scale", "--crop=1,0,2147483647,200", path("HALVES.png"), path("O.png"), "16x16"},
             {"scale", "--crop=0,1,320,2147483647", path("HALVES.png"), path("O.png"), "16x16"},
             {"scale", "--crop=1,2,3", path("HALVES.png"), path("O.png"), "16x16"}}) {
        EXPECT_EQ(run(args), 2) << args.back();
        EXPECT_FALSE(fs::exists(path("O.png")));
    }
    EXPECT_EQ(run({"scale", path("MISSING.png"), path("O.png"), "16x16"}), 1);
    EXPECT_EQ(err_.str(), "imgtool: " + path("MISSING.png") + ": No such file or directory\n");
}

// No output may be written over an input or over the other output, and
// nothing is read past what a picture or a palette holds.
TEST_F(Imgtool, NeverWritesOverWhatItReads)
{
    write_file(path("GOOD.IMG"), sample_image());
    write_file(path("GOOD.PAL"), sample_palette());
    write_png(path("FULL.png"), 320, 200, PNG_COLOR_TYPE_PALETTE, 8, {{1, 2, 3}}, [](int, int) -> std::uint8_t {
        return 0;
    });
    const auto before = pc::testing::snapshot(dir_);
    // `--force` does not lift this rule. O.IMG does not exist yet, so two outputs must be found
    // equal without a file to look at, and `./FULL.png` must be recognised as FULL.png although
    // the strings differ.
    const std::vector<std::vector<std::string>> clashes = {
        {"from-png", "--force", path("FULL.png"), path("O.IMG"), path("O.IMG")},
        {"from-png", "--force", path("FULL.png"), path("FULL.png"), path("O.PAL")},
        {"from-png", "--force", path("FULL.png"), path("O.IMG"), path("./FULL.png")},
        {"to-png", path("GOOD.IMG"), path("GOOD.PAL"), path("GOOD.IMG")},
        {"scale", path("FULL.png"), path("FULL.png"), "16x16"},
    };
    for (const auto& args : clashes) {
        EXPECT_EQ(run(args), 2) << args[args.size() - 2];
        EXPECT_NE(err_.str().find(" are the same file\n"), std::string::npos) << err_.str();
    }
    // Compares the whole directory with its state before the loop, so a changed input or a new
    // output from any of the refused commands shows up.
    EXPECT_EQ(pc::testing::snapshot(dir_), before);

    // /dev/zero has no end, so this call returns only if the reader stops soon after the 768 bytes
    // a palette may hold.
    EXPECT_EQ(run({"to-png", path("GOOD.IMG"), "/dev/zero", path("o.png")}), 1);
    EXPECT_EQ(err_.str(), "imgtool: /dev/zero: more than 768 bytes; a palette holds 768\n");
}

TEST_F(Imgtool, SaysHowToUseItWhenAskedOrMisused)
{
    EXPECT_EQ(run({"--version"}), 0);
    // PROJECT_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(out_.str(), "imgtool " PROJECT_VERSION "\n");
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out_.str().find("imgtool to-png IMAGE.IMG PALETTE.PAL OUT.png"), std::string::npos);
    EXPECT_NE(out_.str().find("imgtool from-png [--force] IN.png OUT.IMG OUT.PAL"), std::string::npos);
    EXPECT_TRUE(err_.str().empty());
    // No arguments, too few, an unknown command with a valid number of files, and too many. The
    // files a and b are not created, so status 2 instead of 1 shows that the arguments are checked
    // before a file is opened.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"to-png"}, {"to-png", "a", "b"}, {"convert", "a", "b", "c"}, {"to-png", "a", "b", "c", "d"}}) {
        EXPECT_EQ(run(args), 2) << args.size();
        EXPECT_NE(err_.str().find("usage:"), std::string::npos);
    }
}

} // namespace
