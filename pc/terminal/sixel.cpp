/*
 * Turns an RGBA picture into sixel data in two passes. The first gives each distinct colour a
 * register in order of appearance; the second writes the picture band by band from those register
 * numbers. Nothing is appended until the first pass is over, so a picture with too many colours is
 * refused with the string untouched. One buffer of column bits serves every band, and each
 * colour's part is cleared as soon as it is written.
 */
#include "pc/terminal/sixel.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pc::terminal {
namespace {

std::uint32_t colour_at(const std::uint8_t* pixel)
{
    // Packed as 0xRRGGBB, so the top byte is zero.
    return static_cast<std::uint32_t>(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
}

// Rounds to the nearest percent: level 128 gives 12927 / 255 = 50, and 255 gives 100.
int percent(std::uint32_t level) { return static_cast<int>((level * 100 + 127) / 255); }

// A run of the same sixel: "!n" and the character when that is shorter.
void append_run(std::string& out, char sixel, int count)
{
    // At three both forms are equally long ("!3~" and "~~~"), so the repeat pays only from four
    // on.
    if (count > 3) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

} // namespace

bool append_sixel_body(const std::uint8_t* rgba, int width, int height, std::string& out)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> indices(pixels);
    std::vector<std::uint32_t> palette;
    std::unordered_map<std::uint32_t, std::uint8_t> registers;
    // No packed colour has its top byte set, so the first pixel never matches this and goes to the
    // table. After that, a run of one colour skips the lookup.
    std::uint32_t last = 0xffffffff;
    std::uint8_t last_index = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t colour = colour_at(rgba + 4 * i);
        if (colour != last) {
            auto found = registers.find(colour);
            if (found == registers.end()) {
                // Refusing the 257th colour keeps register numbers within 0 to 255, which is what
                // a byte of indices can hold.
                if (palette.size() == 256) return false;
                found = registers.emplace(colour, static_cast<std::uint8_t>(palette.size())).first;
                palette.push_back(colour);
            }
            last = colour;
            last_index = found->second;
        }
        indices[i] = last_index;
    }

    char text[64];
    // Raster attributes: a pixel aspect of 1:1, then the size in pixels.
    std::snprintf(text, sizeof text, "\"1;1;%d;%d", width, height);
    out += text;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The 2 selects RGB in percent: 0xff8000 in register 3 becomes "#3;2;100;50;0".
        std::snprintf(text, sizeof text, "#%zu;2;%d;%d;%d", i, percent(palette[i] >> 16), percent(palette[i] >> 8 & 255),
                      percent(palette[i] & 255));
        out += text;
    }

    // Per band: each colour's six-bit columns, then one line per colour
    // present, overprinted with "$" and ended with "-".
    std::vector<std::uint8_t> bits(256 * static_cast<std::size_t>(width));
    std::vector<bool> present(256);
    // The band's registers in order of first appearance, so the writing loop need not look at all
    // 256.
    std::vector<int> used;
    for (int top = 0; top < height; top += 6) {
        used.clear();
        for (int row = 0; row < 6 && top + row < height; ++row) {
            const std::uint8_t* line = &indices[static_cast<std::size_t>(top + row) * static_cast<std::size_t>(width)];
            for (int x = 0; x < width; ++x) {
                const int index = line[x];
                if (!present[static_cast<std::size_t>(index)]) {
                    present[static_cast<std::size_t>(index)] = true;
                    used.push_back(index);
                }
                // The band's top row is the lowest bit: a column with this colour in rows 0 and 2
                // holds 5.
                bits[static_cast<std::size_t>(index) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |=
                    static_cast<std::uint8_t>(1 << row);
            }
        }
        for (std::size_t u = 0; u < used.size(); ++u) {
            const int index = used[u];
            std::uint8_t* columns = &bits[static_cast<std::size_t>(index) * static_cast<std::size_t>(width)];
            if (u > 0) out += '$';
            out += '#';
            out += std::to_string(index);
            // Trailing empty columns need not be sent.
            int end = width;
            while (end > 0 && columns[end - 1] == 0) --end;
            for (int x = 0; x < end;) {
                int next = x + 1;
                while (next < end && columns[next] == columns[x]) ++next;
                // '?' stands for no bits, so 0 to 63 map to '?' to '~', and 5 becomes 'D'.
                append_run(out, static_cast<char>('?' + columns[x]), next - x);
                x = next;
            }
            // Only the used colours' columns were touched, so clearing them here leaves the whole
            // buffer zero for the next band.
            std::memset(columns, 0, static_cast<std::size_t>(width));
            present[static_cast<std::size_t>(index)] = false;
        }
        out += '-';
    }
    return true;
}

} // namespace pc::terminal
