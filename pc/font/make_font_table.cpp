// Build-time generator: reads PSF console fonts (PSF1 or PSF2) of one
// height, 8 or 16 rows, and writes a C++ source holding their glyphs in PC
// code page 437 order, found through the fonts' Unicode tables.  Each
// character comes from the first font that has it, so a later font only
// fills the gaps of the earlier ones.
//
//   make_font_table ROWS ARRAY OUT.cpp FONT.psf...

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Glyph = std::vector<std::uint8_t>; // one byte a row, bit 7 leftmost

// The Unicode characters that code page 437 shows below 32 and from 128 up;
// 32..126 are ASCII, 127 is the house and code 0 has no picture.
constexpr std::array<char32_t, 32> cp437_low = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Entry i stands for code 128 + i, so the order matters: the first is code 128 and the last,
// 0x00A0, is code 255.
constexpr std::array<char32_t, 128> cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// Takes codes 0 to 255; anything outside would index past the tables. Code 130, for example, gives
// cp437_high[2], 0x00E9.
char32_t cp437_char(int code)
{
    if (code < 32) return cp437_low[static_cast<std::size_t>(code)];
    if (code < 127) return static_cast<char32_t>(code);
    if (code == 127) return 0x2302;
    return cp437_high[static_cast<std::size_t>(code - 128)];
}

// Close enough stand-ins, tried before giving up on a character.
const std::map<char32_t, std::vector<char32_t>> look_alikes = {
    {0x00A0, {0x0020}},         {0x2219, {0x00B7, 0x2022}}, {0x2022, {0x2219, 0x00B7}}, {0x03B5, {0x2208}},
    {0x03C6, {0x00F8, 0x2205}}, {0x03A6, {0x00D8}},         {0x03B4, {0x00F0}},         {0x00B5, {0x03BC}},
    {0x03BC, {0x00B5}},         {0x00DF, {0x03B2}},         {0x03A3, {0x2211}},         {0x03A9, {0x2126}},
    {0x20A7, {0x0050}},         {0x25AC, {0x2584}},         {0x25A0, {0x25AE, 0x2588}}, {0x25BA, {0x25B6, 0x25B8}},
    {0x25C4, {0x25C0, 0x25C2}},
};

// The values in by_char are indexes into glyphs. A font without a Unicode table leaves by_char
// empty, so find() passes over it.
struct Font {
    std::vector<Glyph> glyphs;
    std::map<char32_t, std::size_t> by_char;  // first glyph listed for a character
    bool has_table = false;
};

// Reads four bytes without a bounds check, so the caller must have made sure that at + 3 lies
// inside the data. The last byte is widened before its shift because a promoted int could not hold
// a set top bit at position 31.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// The height every font must have; set from the command line.
std::size_t rows = 8;

// Both formats come through here, with at as the offset of the first glyph. The font is filled
// only after the shape and the length have been checked.
bool read_glyphs(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t count, std::size_t height,
                 std::size_t row_bytes, Font& font, std::string& error)
{
    // One byte a row covers widths of 1 to 8 pixels; a 9-pixel font needs two and is refused.
    if (height != rows || row_bytes != 1) {
        error = "the font's glyphs are not " + std::to_string(rows) + " pixels tall and at most 8 wide";
        return false;
    }
    // 256 glyphs of 8 rows starting at byte 4 need at least 2052 bytes.
    if (data.size() < at + count * rows) {
        error = "the file ends inside the glyphs";
        return false;
    }
    font.glyphs.assign(count, Glyph(rows));
    // Glyphs lie one after another: with 8 rows and at = 4, row 3 of glyph 2 is byte 4 + 16 + 3 =
    // 23.
    for (std::size_t g = 0; g < count; ++g)
        for (std::size_t r = 0; r < rows; ++r) font.glyphs[g][r] = data[at + g * rows + r];
    return true;
}

// emplace leaves an existing entry alone, so when several glyphs list the same character the first
// one keeps it.
void add_char(Font& font, char32_t c, std::size_t glyph) { font.by_char.emplace(c, glyph); }

// PSF1: 16-bit little-endian characters per glyph, 0xFFFE before the
// multi-character sequences, 0xFFFF after each glyph's list.
bool parse_psf1(const std::vector<std::uint8_t>& data, Font& font, std::string& error)
{
    // The header is four bytes, with the mode at 2 and the height at 3; parse() has already
    // checked that they are there.
    const int mode = data[2];
    const std::size_t count = mode & 0x01 ? 512 : 256;
    if (!read_glyphs(data, 4, count, data[3], 1, font, error)) return false;
    // Either of the two bits means that a table follows the glyphs.
    font.has_table = (mode & 0x06) != 0;
    if (!font.has_table) return true;
    // read_glyphs() has accepted the height, so this lands just behind the last glyph: 4 + 256 *
    // 16 = 4100 for a 16-row font.
    std::size_t at = 4 + count * data[3];
    for (std::size_t g = 0; g < count; ++g) {
        bool in_sequence = false;
        for (;;) {
            // Both bytes of an entry must be there before they are read. A last list without its
            // 0xFFFF ends up here too.
            if (at + 2 > data.size()) {
                error = "the file ends inside the Unicode table";
                return false;
            }
            const char32_t c = data[at] | data[at + 1] << 8;
            at += 2;
            if (c == 0xFFFF) break;
            // Stays set until the glyph's list ends, so the parts of a sequence are not taken for
            // characters the glyph shows alone. Setting it before the next test also keeps 0xFFFE
            // itself out of the map.
            if (c == 0xFFFE) in_sequence = true;
            if (!in_sequence) add_char(font, c, g);
        }
    }
    return true;
}

// Decodes one character and moves at past the bytes it used; at must be inside the data on entry.
// E2 98 BA gives 0x2, then 0x98, then 0x263A, six bits being added by each following byte. A stray
// continuation byte or a character cut short gives nullopt.
std::optional<char32_t> decode_utf8(const std::vector<std::uint8_t>& data, std::size_t& at)
{
    const std::uint8_t lead = data[at++];
    int extra = 0;
    char32_t c = lead;
    if (lead >= 0xF0) extra = 3, c = lead & 0x07;
    else if (lead >= 0xE0) extra = 2, c = lead & 0x0F;
    else if (lead >= 0xC0) extra = 1, c = lead & 0x1F;
    else if (lead >= 0x80) return std::nullopt;
    for (int i = 0; i < extra; ++i) {
        // A list's 0xFE or 0xFF fails this test as well, so a broken character cannot swallow the
        // mark behind it.
        if (at >= data.size() || (data[at] & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (data[at++] & 0x3F);
    }
    return c;
}

// PSF2: UTF-8 characters per glyph, 0xFE before the sequences, 0xFF after
// each glyph's list.
bool parse_psf2(const std::vector<std::uint8_t>& data, Font& font, std::string& error)
{
    // The fields read below reach up to byte 31, while parse() has vouched for only four bytes.
    if (data.size() < 32) {
        error = "the PSF2 header is cut short";
        return false;
    }
    // The header states its own length, which then serves as the offset of the glyphs, so a header
    // longer than 32 bytes is skipped correctly.
    const std::uint32_t header = le32(data, 8), flags = le32(data, 12), count = le32(data, 16),
                        glyph_bytes = le32(data, 20), height = le32(data, 24), width = le32(data, 28);
    // Rounds up to whole bytes: a width of 8 gives 1, a width of 9 gives 2, which read_glyphs()
    // refuses.
    const std::size_t row_bytes = (width + 7) / 8;
    // The table's start is worked out from glyph_bytes but the glyphs are read by height, so the
    // two have to agree.
    if (glyph_bytes != height * row_bytes) {
        error = "the PSF2 header's glyph size does not match its width and height";
        return false;
    }
    if (!read_glyphs(data, header, count, height, row_bytes, font, error)) return false;
    font.has_table = (flags & 0x01) != 0;
    if (!font.has_table) return true;
    // The cast makes the product a std::size_t before it is added. 256 glyphs of 16 bytes behind a
    // 32-byte header put the table at 4128.
    std::size_t at = header + static_cast<std::size_t>(count) * glyph_bytes;
    for (std::size_t g = 0; g < count; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at >= data.size()) {
                error = "the file ends inside the Unicode table";
                return false;
            }
            // Neither 0xFF nor 0xFE can occur in UTF-8, so the marks are recognised before any
            // decoding.
            if (data[at] == 0xFF) {
                ++at;
                break;
            }
            if (data[at] == 0xFE) {
                ++at;
                in_sequence = true;
                continue;
            }
            const std::optional<char32_t> c = decode_utf8(data, at);
            if (!c) {
                error = "the Unicode table holds malformed UTF-8";
                return false;
            }
            if (!in_sequence) add_char(font, *c, g);
        }
    }
    return true;
}

// Picks the format by its leading magic bytes. The length test of four also covers the whole PSF1
// header, which parse_psf1() reads without checking again. On failure, error holds the reason that
// main() prints.
bool parse(const std::vector<std::uint8_t>& data, Font& font, std::string& error)
{
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) return parse_psf1(data, font, error);
    if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
        return parse_psf2(data, font, error);
    error = "not a PSF font";
    return false;
}

// The glyph of c in the first of the fonts that has one.
std::optional<Glyph> find(const std::vector<Font>& fonts, char32_t c)
{
    // The fonts are in command-line order, which is what gives the earlier ones precedence.
    for (const Font& font : fonts) {
        const auto it = font.by_char.find(c);
        if (it != font.by_char.end()) return font.glyphs[it->second];
    }
    return std::nullopt;
}

std::string hex(char32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Block elements the fonts may lack, made from their shapes.
std::optional<Glyph> block_shape(const std::vector<Font>& fonts, char32_t c)
{
    // With 8 rows, rows 0 to 3 get the top pattern and rows 4 to 7 the bottom one.
    auto halves = [](std::uint8_t top, std::uint8_t bottom) {
        Glyph g(rows);
        for (std::size_t r = 0; r < rows; ++r) g[r] = r < rows / 2 ? top : bottom;
        return g;
    };
    switch (c) {
    case 0x2580: return halves(0xFF, 0x00); // upper half
    case 0x2584: return halves(0x00, 0xFF); // lower half
    case 0x258C: return halves(0xF0, 0xF0); // left half
    case 0x2590: return halves(0x0F, 0x0F); // right half
    case 0x25AC: {                          // black rectangle, in the lower half
        Glyph g(rows);
        // Fills rows 4 to 6 of 8, or 8 to 13 of 16; 0x7E leaves one pixel clear at either side.
        for (std::size_t r = rows / 2; r < rows * 7 / 8; ++r) g[r] = 0x7E;
        return g;
    }
    case 0x2593: { // dark shade: the light shade's negative
        Glyph g(rows);
        // The fallback when no font has the light shade: each row has six of its eight pixels set,
        // with the gaps shifted from row to row.
        for (std::size_t r = 0; r < rows; ++r) g[r] = r % 2 ? 0x77 : 0xDD;
        if (auto light = find(fonts, 0x2591)) {
            g = *light;
            for (std::uint8_t& row : g) row = static_cast<std::uint8_t>(~row);
        }
        return g;
    }
    case 0x2310: { // reversed not sign: the not sign mirrored
        auto g = find(fonts, 0x00AC);
        // With nothing to mirror, arrange() goes on to the replacement glyph.
        if (!g) return std::nullopt;
        for (std::uint8_t& row : *g) {
            std::uint8_t mirrored = 0;
            // Bit 0 moves to bit 7 and so on, so a row of 0xFC becomes 0x3F.
            for (int bit = 0; bit < 8; ++bit)
                if (row & (1 << bit)) mirrored |= static_cast<std::uint8_t>(0x80 >> bit);
            row = mirrored;
        }
        return g;
    }
    default: return std::nullopt;
    }
}

// Goes to standard output and does not affect the exit status: a missing character is reported,
// not treated as an error.
void note(const std::string& name, const std::vector<std::string>& codes, const std::string& how)
{
    if (codes.empty()) return;
    std::cout << "make_font_table: note: " << codes.size() << " code page 437 character"
              << (codes.size() == 1 ? " is" : "s are") << " not in " << name << ", " << how << ":";
    for (const std::string& code : codes) std::cout << " " << code;
    std::cout << "\n";
}

// Looks every code up; what the fonts lack is reported on the way.
std::vector<Glyph> arrange(const std::vector<Font>& fonts, const std::string& name)
{
    // All entries start blank. Code 0 stays so, because both loops below begin at 1.
    std::vector<Glyph> table(256, Glyph(rows));
    // The first font alone decides this. Without a table its glyphs are used by position and any
    // further fonts are left out. main() requires at least one font, so front() is valid.
    if (!fonts.front().has_table) {
        std::cout << "make_font_table: note: " << name
                  << " has no Unicode table; its first 256 glyphs are taken as code page 437\n";
        const Font& font = fonts.front();
        // A PSF2 font may hold fewer than 256 glyphs; the codes beyond its end stay blank.
        for (std::size_t code = 1; code < 256 && code < font.glyphs.size(); ++code) table[code] = font.glyphs[code];
        return table;
    }
    // U+FFFD is Unicode's replacement character; the fonts may lack it, too.
    const std::optional<Glyph> replacement = find(fonts, 0xFFFD);
    std::vector<std::string> alike_codes, shaped_codes, lost_codes;
    // For each code the exact character is tried first, then its look-alikes, then a drawn shape,
    // then the replacement. The order shows: 0x25AC is drawn as a rectangle only if no font has
    // its look-alike 0x2584.
    for (int code = 1; code < 256; ++code) {
        const char32_t wanted = cp437_char(code);
        const std::string label = std::to_string(code) + " " + hex(wanted);
        std::optional<Glyph> glyph = find(fonts, wanted);
        if (!glyph) {
            if (const auto alike = look_alikes.find(wanted); alike != look_alikes.end()) {
                for (char32_t other : alike->second) {
                    // The assignment is intended: a miss leaves glyph empty, so the next
                    // look-alike and the later steps still get their turn.
                    if ((glyph = find(fonts, other))) {
                        alike_codes.push_back(label + " as " + hex(other));
                        break;
                    }
                }
            }
        }
        // The test on the left keeps a glyph already found from being overwritten.
        if (!glyph && (glyph = block_shape(fonts, wanted))) shaped_codes.push_back(label);
        if (!glyph) {
            glyph = replacement;
            // Counted as lost even when a replacement glyph stands in for it.
            lost_codes.push_back(label);
        }
        if (glyph) table[static_cast<std::size_t>(code)] = *glyph;
    }
    note(name, alike_codes, "shown by look-alikes");
    note(name, shaped_codes, "drawn from their shapes");
    note(name, lost_codes, replacement ? "shown by its replacement glyph" : "left blank");
    return table;
}

// Writes the table as a C++ definition. The array name and the number of rows have to match a
// declaration in font_glyphs.h, or the generated source will not fit the code that uses it.
bool write_table(const std::string& file, const std::string& array, const std::string& source_names,
                 const std::vector<Glyph>& table)
{
    std::ofstream out(file);
    // The generated source needs this include: a const array at namespace scope has internal
    // linkage in C++ unless an extern declaration comes first, and font.cpp could not link to it.
    out << "// Generated by make_font_table from " << source_names << "; rebuilt with the fonts, not edited.\n"
        << "#include \"font_glyphs.h\"\n\n"
        << "const std::uint8_t " << array << "[256][" << rows << "] = {\n";
    for (std::size_t code = 0; code < 256; ++code) {
        out << "    {";
        for (std::size_t r = 0; r < rows; ++r) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", table[code][r]);
            out << (r ? ", " : "") << byte;
        }
        out << "}, // " << code << "\n";
    }
    out << "};\n";
    // Closing flushes what is still buffered, so the state is tested only afterwards. A file that
    // could not be opened is reported here as well, since the stream has stayed failed.
    out.close();
    return static_cast<bool>(out);
}

} // namespace

// One run makes one table, so the two heights take two runs. Returns 2 for wrong usage, 1 when a
// font or the output fails, and 0 when the table is written, even with characters missing.
int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] exists when it is compared; allowing just these two
    // strings also means std::stoul cannot throw.
    if (argc < 5 || (std::string(argv[1]) != "8" && std::string(argv[1]) != "16")) {
        std::cerr << "usage: make_font_table 8|16 ARRAY OUT.cpp FONT.psf...\n";
        return 2;
    }
    // Must be set before any font is parsed, since read_glyphs() checks heights against it and
    // blank glyphs take their size from it.
    rows = std::stoul(argv[1]);
    const std::string array = argv[2], out_file = argv[3];
    std::vector<Font> fonts;
    std::string names;
    for (int i = 4; i < argc; ++i) {
        const std::string font_file = argv[i];
        std::ifstream in(font_file, std::ios::binary);
        if (!in) {
            std::cerr << "make_font_table: " << font_file << ": cannot be read\n";
            return 1;
        }
        const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Font font;
        std::string error;
        // One bad font stops the run before any output is opened, so an earlier table is left as
        // it was.
        if (!parse(data, font, error)) {
            std::cerr << "make_font_table: " << font_file << ": " << error << "\n";
            return 1;
        }
        fonts.push_back(std::move(font));
        names += (names.empty() ? "" : ", ") + std::filesystem::path(font_file).filename().string();
    }
    const std::vector<Glyph> table = arrange(fonts, names);
    if (!write_table(out_file, array, names, table)) {
        std::cerr << "make_font_table: " << out_file << ": cannot be written\n";
        // Keeps a partly written source from being left behind for a later build step.
        std::remove(out_file.c_str());
        return 1;
    }
    return 0;
}
