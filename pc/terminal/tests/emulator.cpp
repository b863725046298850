/*
 * Replays a terminal's byte stream into a grid of text cells and a separate pixel buffer that
 * tests can inspect. feed() looks at the byte after each escape and hands the sequence to the
 * matching decoder; other bytes are read as UTF-8 characters and written at the cursor. Images are
 * drawn through paint() with the cursor's cell as their top left corner, and do not move the
 * cursor. A failure stops feed() at once, with whatever was drawn before still in place. Cursor,
 * colours and kitty's pending chunks last from one feed() to the next, but an escape sequence must
 * be whole within one call.
 */
#include "emulator.h"

#include <png.h>
#include <zlib.h>

#include <charconv>
#include <map>

namespace pc::terminal::testing {
namespace {

// An empty or unreadable piece counts as 0, since from_chars then leaves the value alone. The
// result is never empty: "" gives {0} and "5;;7" gives {5, 0, 7}.
std::vector<int> numbers(std::string_view text, char separator)
{
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        int value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        values.push_back(value);
        if (end == std::string_view::npos) return values;
        start = end + 1;
    }
}

// key=value pairs separated by commas (kitty) or semicolons (iTerm2).
std::map<std::string, std::string> pairs(std::string_view text, char separator)
{
    std::map<std::string, std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        // Only the first '=' splits, so a value may contain more of them. A piece without one is
        // dropped, and a repeated key keeps its last value.
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos)
            result[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
        start = end + 1;
    }
    return result;
}

int number_in(const std::map<std::string, std::string>& keys, const std::string& key)
{
    const auto found = keys.find(key);
    // The -1 for a missing key serves as a value that fails the caller's comparison: a kitty image
    // without "f" is neither 24 nor 32 bits and is refused.
    return found == keys.end() ? -1 : std::stoi(found->second);
}

std::uint32_t little_endian(const std::vector<std::uint8_t>& data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    // Goes from the last byte down, so the bytes 0x10 0x01 give 0x0110 = 272.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[at + static_cast<std::size_t>(i)];
    return value;
}

} // namespace

std::vector<std::uint8_t> decode_base64(std::string_view text, bool& ok)
{
    static const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    ok = true;
    for (char c : text) {
        // Whatever follows the first '=' is not looked at, and bits short of a whole byte are
        // dropped: "TWE=" carries 18 bits, which give two bytes and leave two bits over.
        if (c == '=') break;
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) {
            // The bytes decoded so far are still returned, so the caller must look at ok. Line
            // breaks and spaces count as errors too.
            ok = false;
            return bytes;
        }
        // Each character adds six bits at the bottom, and a byte is taken from the top of the
        // waiting bits once there are eight. "TWFu" gives 0x4d 0x61 0x6e. Bits already used are
        // only shifted upwards; the cast to a byte cuts them off.
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// pixels_ is sized from width_ and height_, so those two must stay declared before it in the
// class. With 80 x 40 cells of 8 x 12 pixels the buffer is 640 x 480.
Emulator::Emulator(int columns, int rows, int cell_width, int cell_height)
    : columns_(columns), rows_(rows), cell_width_(cell_width), cell_height_(cell_height),
      width_(columns * cell_width), height_(rows * cell_height),
      cells_(static_cast<std::size_t>(columns * rows)), pixels_(static_cast<std::size_t>(width_ * height_), unpainted)
{
}

// Returns false so that a caller can record the message and give up in one statement. The message
// is not cleared by a later success, so error() only means something after feed() returned false.
bool Emulator::fail(std::string message)
{
    error_ = std::move(message);
    return false;
}

void Emulator::paint(int x, int y, std::uint32_t colour)
{
    // An image that overhangs the screen is clipped here; without the test on x it would run on
    // into the next row of pixels.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
}

bool Emulator::feed(std::string_view bytes)
{
    std::size_t at = 0;
    // Returns the text up to the terminator and moves past it. Without a terminator it returns an
    // empty body and at stays put; both sixels() and kitty() refuse an empty body, so feed() fails
    // then.
    auto until = [&](std::string_view end) -> std::string_view {
        const std::size_t found = bytes.find(end, at);
        if (found == std::string_view::npos) return {};
        const std::string_view body = bytes.substr(at, found - at);
        at = found + end.size();
        return body;
    };
    while (at < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c == 0x1b) {
            if (at + 1 >= bytes.size()) return fail("escape at the end");
            const char kind = bytes[at + 1];
            at += 2;
            if (kind == '[') {
                // The parameters run up to the first byte from 0x40 to 0x7e, which names the
                // command. Digits, ';' and '?' all lie below that range.
                const std::size_t start = at;
                while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7e)) ++at;
                if (at >= bytes.size()) return fail("control sequence cut short");
                if (!control_sequence(bytes.substr(start, at - start), bytes[at])) return false;
                ++at;
            } else if (kind == 'P') {
                const std::string_view body = until("\x1b\\");
                if (!sixels(body)) return false;
            } else if (kind == '_') {
                const std::string_view body = until("\x1b\\");
                if (!kitty(body)) return false;
            } else if (kind == ']') {
                // BEL or ESC with a backslash may end the sequence. npos is the largest value, so
                // min() picks the nearer terminator, or the only one, and gives npos just when
                // there is neither.
                const std::size_t bell = bytes.find('\a', at), st = bytes.find("\x1b\\", at);
                const std::size_t end = std::min(bell, st);
                if (end == std::string_view::npos) return fail("OSC cut short");
                const std::string_view body = bytes.substr(at, end - at);
                at = end + (end == bell ? 1 : 2);
                if (!iterm(body)) return false;
            } else {
                return fail(std::string("unknown escape ") + kind);
            }
            continue;
        }
        // A UTF-8 character in the cell under the cursor.
        char32_t symbol = c;
        // The lead byte tells how many bytes follow and how many of its own bits count. For 0xe2
        // two follow and the mask is 0x3f >> 2 = 0x0f, so 0xe2 0x96 0x98 becomes U+2598.
        int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        if (extra) symbol = c & (0x3f >> extra);
        // Line feeds and carriage returns are refused as well, so the output has to place the
        // cursor with 'H'.
        if (c < 0x20) return fail("control character " + std::to_string(c));
        for (int i = 0; i < extra; ++i) symbol = symbol << 6 | (static_cast<unsigned char>(bytes[++at]) & 0x3f);
        ++at;
        // There is no wrapping: a character beyond the grid is not stored, yet it still moves the
        // cursor and is counted.
        if (column_ < columns_ && row_ < rows_)
            cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = {symbol, foreground_, background_};
        ++column_;
        ++symbols_;
    }
    return true;
}

bool Emulator::control_sequence(std::string_view parameters, char final_byte)
{
    // Private modes, such as hiding the cursor, are accepted when set or reset but change nothing
    // here.
    if (!parameters.empty() && parameters[0] == '?') return final_byte == 'h' || final_byte == 'l' ? true : fail("private sequence");
    const std::vector<int> values = numbers(parameters, ';');
    switch (final_byte) {
    case 'H':
        // Rows and columns count from 1, and a missing or zero value means 1, so "\x1b[H" and
        // "\x1b[0;0H" both lead to cell 0, 0.
        row_ = (values.size() > 0 && values[0] > 0 ? values[0] : 1) - 1;
        column_ = (values.size() > 1 && values[1] > 0 ? values[1] : 1) - 1;
        return true;
    case 'J':
        // numbers() gives at least one value, so values[0] exists. A bare "\x1b[J" reads as 0 and
        // is refused.
        if (values[0] != 2) return fail("only the whole screen is cleared");
        // Text and images go together, while the cursor, the current colours and the counts stay
        // as they were.
        cells_.assign(cells_.size(), TextCell{});
        pixels_.assign(pixels_.size(), unpainted);
        return true;
    case 'm':
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int v = values[i];
            // A bare "\x1b[m" arrives here too, because its empty parameter reads as 0.
            if (v == 0) {
                foreground_ = 0xffffff;
                background_ = 0;
            } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
                std::uint32_t colour;
                // The form 38;2;r;g;b uses five values: four are skipped here and the loop's own
                // step takes the fifth. "38;2;255;128;0" gives 0xff8000.
                if (values[i + 1] == 2 && i + 4 < values.size()) {
                    colour = static_cast<std::uint32_t>(values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4]);
                    i += 4;
                } else if (values[i + 1] == 5 && i + 2 < values.size()) {
                    // The marker bit lies above the 24 bits of an RGB colour, so entry 15 becomes
                    // 0x100000f and differs from the RGB colour 0x00000f.
                    colour = indexed | static_cast<std::uint32_t>(values[i + 2]);
                    i += 2;
                } else {
                    return fail("colour form");
                }
                (v == 38 ? foreground_ : background_) = colour;
            } else {
                return fail("attribute " + std::to_string(v));
            }
        }
        return true;
    default:
        return fail(std::string("control sequence ") + final_byte);
    }
}

bool Emulator::sixels(std::string_view body)
{
    const std::size_t q = body.find('q');
    if (q == std::string_view::npos) return fail("DCS without q");
    const int left = column_ * cell_width_, top = row_ * cell_height_;
    std::map<int, std::uint32_t> colours;
    std::uint32_t colour = 0;
    int x = 0, band = 0;
    std::size_t at = q + 1;
    auto read_number = [&] {
        int value = 0;
        while (at < body.size() && body[at] >= '0' && body[at] <= '9') value = value * 10 + (body[at++] - '0');
        return value;
    };
    while (at < body.size()) {
        const char c = body[at];
        if (c == '"') { // raster attributes
            ++at;
            // The four values are read past without being used; what is drawn depends on the sixel
            // data alone.
            for (int i = 0; i < 4; ++i) {
                read_number();
                if (at < body.size() && body[at] == ';') ++at;
            }
        } else if (c == '#') {
            ++at;
            const int number = read_number();
            // "#5" only selects register 5, while "#5;2;100;50;0" defines it and selects it as
            // well.
            if (at < body.size() && body[at] == ';') {
                std::vector<int> values{number};
                while (at < body.size() && body[at] == ';') {
                    ++at;
                    values.push_back(read_number());
                }
                if (values.size() != 5 || values[1] != 2) return fail("sixel colour not RGB");
                // Rounds percent back to 0 to 255. The trip through percent is not exact:
                // append_sixel_body() turns both 127 and 128 into 50, which comes back as 128, so
                // tests must allow for the difference.
                auto level = [](int percent) { return static_cast<std::uint32_t>((percent * 255 + 50) / 100); };
                colours[number] = level(values[2]) << 16 | level(values[3]) << 8 | level(values[4]);
            }
            // A register that was never defined is created as 0, which is black.
            colour = colours[number];
        } else if (c == '$') {
            x = 0;
            ++at;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++at;
        } else if (c == '!' || (c >= '?' && c <= '~')) {
            int repeat = 1;
            if (c == '!') {
                ++at;
                repeat = read_number();
            }
            // After a '!' and its count, at stands on the data character; otherwise it still
            // stands on c. "!4~" therefore paints four full columns.
            if (at >= body.size() || body[at] < '?' || body[at] > '~') return fail("sixel repeat without data");
            // The lowest bit is the top row: 'D' gives 5 and paints rows 0 and 2. Clear bits leave
            // the pixel alone, which lets several colours overprint one band after '$'.
            const int bits = body[at++] - '?';
            for (int i = 0; i < repeat; ++i, ++x)
                for (int bit = 0; bit < 6; ++bit)
                    if (bits & 1 << bit) paint(left + x, top + band * 6 + bit, colour);
        } else {
            return fail(std::string("sixel byte ") + c);
        }
    }
    ++images_;
    return true;
}

bool Emulator::kitty(std::string_view body)
{
    if (body.empty() || body[0] != 'G') return fail("APC that is not kitty's");
    const std::size_t semicolon = body.find(';');
    const std::string_view control = body.substr(1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1);
    const auto keys = pairs(control, ',');
    // Deleting wipes the pixels of every image, whichever protocol drew them, and leaves text and
    // counts alone.
    if (keys.count("a") && keys.at("a") == "d") {
        pixels_.assign(pixels_.size(), unpainted);
        return true;
    }
    // A chunk with the "a" key starts a new image. Its keys are kept because the later chunks need
    // not repeat them, and the drawing waits for the last chunk.
    if (keys.count("a")) {
        kitty_first_ = std::string(control);
        kitty_payload_.clear();
    }
    // Each chunk is whole base64 of its own.
    if (semicolon != std::string_view::npos) {
        bool ok = false;
        const std::vector<std::uint8_t> bytes = decode_base64(body.substr(semicolon + 1), ok);
        if (!ok) return fail("kitty chunk not base64");
        kitty_payload_.insert(kitty_payload_.end(), bytes.begin(), bytes.end());
    }
    // m=1 announces another chunk. An image sent in one piece without "m" goes straight on to be
    // drawn.
    if (keys.count("m") && keys.at("m") == "1") return true;
    const auto first = pairs(kitty_first_, ',');
    if (first.count("a") == 0 || first.at("a") != "T") return fail("kitty image without a=T");
    const int width = number_in(first, "s"), height = number_in(first, "v");
    // The emulator does not scale, so the pixel size must be exactly the cells' size: c=80 with
    // cells 8 pixels wide needs s=640.
    if (number_in(first, "c") * cell_width_ != width || number_in(first, "r") * cell_height_ != height)
        return fail("kitty image scaled to its cells");
    const int format = number_in(first, "f");
    if (format != 32 && format != 24) return fail("kitty pixel format");
    if (first.count("o")) {
        if (first.at("o") != "z") return fail("kitty compression");
        // The buffer is exactly as large as the keys promise. uncompress() fails if the data needs
        // more room, and the comparison of sizes catches data that gives less.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * format / 8));
        uLongf size = static_cast<uLongf>(pixels.size());
        if (uncompress(pixels.data(), &size, kitty_payload_.data(), static_cast<uLong>(kitty_payload_.size())) != Z_OK ||
            size != pixels.size())
            return fail("kitty payload does not inflate to its pixels");
        return place(pixels, width, height, format / 8);
    }
    return place(kitty_payload_, width, height, format / 8);
}

bool Emulator::place(const std::vector<std::uint8_t>& data, int width, int height, int bytes_per_pixel)
{
    // Only too little data is an error. More is accepted, since iterm() passes a TIFF's pixels
    // together with whatever follows them in the file.
    if (data.size() < static_cast<std::size_t>(width * height * bytes_per_pixel)) return fail("image data cut short");
    const int left = column_ * cell_width_, top = row_ * cell_height_;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A fourth byte per pixel is stepped over, so alpha has no effect.
            const std::uint8_t* p = &data[static_cast<std::size_t>((y * width + x) * bytes_per_pixel)];
            paint(left + x, top + y, static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    ++images_;
    return true;
}

// An inline image of iTerm2, stretched over width x height cells: a PNG,
// or a TIFF of one strip of 8-bit samples as chafa writes it.
bool Emulator::iterm(std::string_view body)
{
    if (!body.starts_with("1337;File=")) return fail("OSC that is not an iTerm2 image");
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) return fail("iTerm2 image without data");
    // The prefix is 10 characters long, so the keys lie between there and the first colon.
    const auto keys = pairs(body.substr(10, colon - 10), ';');
    bool ok = false;
    const std::vector<std::uint8_t> data = decode_base64(body.substr(colon + 1), ok);
    // Eight bytes are enough for the signature tests and for the TIFF directory offset in bytes 4
    // to 7.
    if (!ok || data.size() < 8) return fail("iTerm2 payload not base64");
    if (keys.count("size") && std::stoul(keys.at("size")) != data.size()) return fail("iTerm2 size is not the payload's");
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    int samples = 0;
    if (data[0] == 0x89 && data[1] == 'P') {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return fail("iTerm2 PNG unreadable");
        // Set between the two libpng calls: it makes libpng deliver three bytes per pixel, and
        // PNG_IMAGE_SIZE depends on it.
        png.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return fail("iTerm2 PNG unreadable");
        width = static_cast<int>(png.width);
        height = static_cast<int>(png.height);
        samples = 3;
    } else if (data[0] == 'I' && data[1] == 'I') {
        // "II" marks a little-endian TIFF. Its directory is a two-byte count followed by entries
        // of 12 bytes, each with the tag at 0, the type at 2 and the value at 8.
        std::size_t directory = little_endian(data, 4, 4);
        const int entries = static_cast<int>(little_endian(data, directory, 2));
        std::size_t strip = 0;
        for (int i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
            const std::uint32_t tag = little_endian(data, entry, 2), type = little_endian(data, entry + 2, 2);
            // Type 3 is a 16-bit number, which fills only the first two of the four value bytes.
            const std::uint32_t value = little_endian(data, entry + 8, type == 3 ? 2 : 4);
            if (tag == 256) width = static_cast<int>(value);
            if (tag == 257) height = static_cast<int>(value);
            if (tag == 273) strip = value;
            if (tag == 277) samples = static_cast<int>(value);
        }
        if (samples != 4 && samples != 3) return fail("TIFF samples");
        pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(strip), data.end());
    } else {
        return fail("iTerm2 payload neither PNG nor TIFF");
    }
    if (number_in(keys, "width") * cell_width_ != width || number_in(keys, "height") * cell_height_ != height)
        return fail("iTerm2 image scaled to its cells");
    return place(pixels, width, height, samples);
}

} // namespace pc::terminal::testing
