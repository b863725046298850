/*
 * Turns a list of arguments into one of three jobs on the installer's pictures: to-png, from-png
 * or scale. run_imgtool answers --help and --version, hands scale to its own function, and
 * otherwise sorts the operands and calls image_to_png or png_to_image. Both routes compare the
 * file names before opening a picture, so a command whose output names an input is refused. Unless
 * --force is given, from-png passes installer_palette_problem along as a check, which runs after
 * the PNG is decoded and before anything is written.
 */
#include "tools/imgtool_command.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <cstdio>

#include "tools/disk_pictures.h"
#include "pc/scaled_png.h"
#include "tools/screen_files.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace tools {
namespace {

constexpr const char* usage =
    "usage: imgtool to-png IMAGE.IMG PALETTE.PAL OUT.png\n"
    "       imgtool from-png [--force] IN.png OUT.IMG OUT.PAL\n"
    "       imgtool scale [--crop=X,Y,W,H] IN.png OUT.png WIDTHxHEIGHT\n"
    "       imgtool --help | --version\n"
    "\n"
    "Converts the installer's screen pictures to 8-bit indexed PNG files and back,\n"
    "so that new screens can be drawn in any paint program that keeps a palette.\n"
    "A screen image is 320x200 palette indices after a 4-byte header; a palette\n"
    "is 256 entries of red, green and blue, 0..63 each.\n"
    "\n"
    "from-png refuses a picture whose palette has fewer than 256 entries or whose\n"
    "entries 0, 11 or 15 differ from the installer's (black, cyan, white), as when\n"
    "a paint program re-sorts the palette; --force converts it all the same.\n"
    "\n"
    "scale writes a 320x200 PNG, or the part of it that --crop names, as an RGB\n"
    "PNG of WIDTHxHEIGHT, e.g. 640x480 for the shape a 4:3 monitor showed.\n";

std::string six_bits(pc::Rgb6 c)
{
    // The longest text three byte values can give, "(255,255,255)", takes 14 characters with its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", c.red, c.green, c.blue);
    return text;
}

// The colours the installer draws with itself must be where it looks.
std::string installer_palette_problem(const pc::Palette& palette, int entries)
{
    // Tested before the colours: entries a PNG lacks are read as black, so a short palette could
    // still match at 0, 11 and 15.
    if (entries < 256)
        return "the palette has " + std::to_string(entries) +
               " entries; the installer's pictures need all 256 (--force converts it anyway)";
    struct Role {
        std::uint8_t index;
        const char* use;
    };
    // Taken from the same function that supplies the sample disk's palette, so a change of colours
    // there carries over to this check.
    const pc::Palette expected = installer_palette();
    for (const Role role : {Role{colour_black, "an unchosen archive's box"}, Role{colour_chosen, "a chosen archive's box"},
                            Role{colour_white, "the progress lines"}}) {
        const pc::Rgb6 got = palette[role.index], want = expected[role.index];
        // Both sides are at 6 bits, so a PNG's 8-bit white, 255, has already become 63 and
        // matches.
        if (got.red != want.red || got.green != want.green || got.blue != want.blue)
            return "palette entry " + std::to_string(role.index) + " is " + six_bits(got) + ", not " +
                   six_bits(want) + ", the colour of " + role.use +
                   "; a paint program may have re-sorted the palette (--force converts it anyway)";
    }
    // Empty means fit; png_to_image takes any other text as a refusal.
    return {};
}

bool parse_int(std::string_view text, int& value)
{
    // from_chars skips no blanks and takes no plus sign. Comparing the end as well refuses
    // "640px", where the number stops early; empty text fails too.
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failed == std::errc() && end == text.data() + text.size();
}

// "640x480" and "40,0,240,200".
bool parse_numbers(std::string_view text, char separator, int* values, int count)
{
    for (int i = 0; i < count; ++i) {
        // The last number takes all the text that is left, so a surplus part fails in parse_int:
        // in "1x2x3" with count 2 the second piece is "2x3". Values before the bad one have been
        // stored by then.
        const std::size_t end = i + 1 < count ? text.find(separator) : text.size();
        if (end == std::string_view::npos || !parse_int(text.substr(0, end), values[i])) return false;
        text.remove_prefix(i + 1 < count ? end + 1 : end);
    }
    return true;
}

// Whether two paths name one file: the same inode, or, where one does not
// exist yet, the same place.
bool same_file(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // stat follows symbolic links and hard links share an inode, so other names for an existing
    // file are caught here.
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    std::error_code ignored;
    // Resolves the part of each path that exists and tidies the rest, so "a.png" and "./a.png"
    // compare equal before either is created.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(a), ignored) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(b), ignored);
}

// The inputs first, then the outputs: a line saying which output is the
// same file as an input or as another output, or nothing.
std::string same_files(const std::vector<std::string>& files, std::size_t inputs = 1)
{
    // Starting at the first output and looking back meets each pair once and never compares two
    // inputs. With two inputs and one output, file 2 is held against 0 and 1.
    for (std::size_t out = inputs; out < files.size(); ++out)
        for (std::size_t other = 0; other < out; ++other)
            if (same_file(files[out], files[other]))
                return "imgtool: " + files[out] + " and " + files[other] + " are the same file\n";
    return {};
}

int scale(const std::vector<std::string>& args, std::ostream& err)
{
    pc::Crop crop;
    std::vector<std::string> files;
    // Starts at 1 because args[0] is the word "scale" itself. A mistyped option lands among the
    // files and makes their count wrong.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].starts_with("--crop=")) {
            int values[4];
            // The 7 is the length of "--crop=". The comma operator prints the usage first and then
            // yields 2 as the return value.
            if (!parse_numbers(std::string_view(args[i]).substr(7), ',', values, 4)) return err << usage, 2;
            crop = {values[0], values[1], values[2], values[3]};
        } else {
            files.push_back(args[i]);
        }
    }
    int size[2];
    if (files.size() != 3 || !parse_numbers(files[2], 'x', size, 2)) return err << usage, 2;
    // In 64 bits: x plus a width near INT_MAX must not wrap into range.
    const auto x = static_cast<std::int64_t>(crop.x), y = static_cast<std::int64_t>(crop.y);
    // A crop may touch the edges: 40,0,240,200 ends at 280 and 200, and 200 is still allowed.
    if (x < 0 || y < 0 || crop.width < 1 || crop.height < 1 || x + crop.width > pc::screen_width ||
        y + crop.height > pc::screen_height) {
        err << "imgtool: the crop " << crop.width << "x" << crop.height << " at " << crop.x << "," << crop.y
            << " does not lie within 320x200\n";
        return 2;
    }
    if (size[0] < 1 || size[1] < 1 || size[0] > 8192 || size[1] > 8192) {
        err << "imgtool: " << files[2] << ": the size runs from 1x1 to 8192x8192\n";
        return 2;
    }
    // The third operand is the size, not a path, so it stays out of the comparison.
    if (const std::string clash = same_files({files[0], files[1]}); !clash.empty()) return err << clash, 2;
    pc::Screen screen;
    std::string error;
    if (!read_indexed_png(files[0], screen, error) || !pc::write_scaled_png(files[1], screen, crop, size[0], size[1], error)) {
        err << "imgtool: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int run_imgtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << usage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "imgtool " << PROJECT_VERSION << "\n";
        return 0;
    }
    // Sent off before the operands are counted, since scale has its own option and its own operand
    // rules.
    if (!args.empty() && args[0] == "scale") return scale(args, err);

    // A copy, because --force is erased from it wherever it stands; what remains can then be read
    // by position. With to-png the word is left in place as an ordinary operand.
    std::vector<std::string> operands = args;
    bool force = false;
    if (!operands.empty() && operands[0] == "from-png") {
        for (auto it = operands.begin() + 1; it != operands.end();) {
            if (*it == "--force") {
                force = true;
                // erase gives back the element after the removed one, so the loop must not step on
                // as well.
                it = operands.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (operands.size() != 4 || (operands[0] != "to-png" && operands[0] != "from-png")) {
        err << usage;
        return 2;
    }
    const std::vector<std::string> files(operands.begin() + 1, operands.end());
    // to-png reads two files and writes one; from-png reads one and writes two.
    if (const std::string clash = same_files(files, operands[0] == "to-png" ? 2 : 1); !clash.empty()) {
        err << clash;
        return 2;
    }
    std::string error;
    // An empty PaletteCheck is how --force reaches png_to_image, which then skips the check.
    const bool ok = operands[0] == "to-png"
                        ? image_to_png(operands[1], operands[2], operands[3], error)
                        : png_to_image(operands[1], operands[2], operands[3], error,
                                       force ? PaletteCheck{} : PaletteCheck{installer_palette_problem});
    if (!ok) {
        err << "imgtool: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace tools
