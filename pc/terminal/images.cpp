#include "pc/terminal/images.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

namespace pc::terminal {
namespace {

constexpr std::size_t chunk_size = 4096; // base64 characters, kitty's limit

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = bytes[i];
        const std::uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t triple = a << 16 | b << 8 | c;
        text += alphabet[triple >> 18 & 63];
        text += alphabet[triple >> 12 & 63];
        text += i + 1 < bytes.size() ? alphabet[triple >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return text;
}

std::vector<std::uint8_t> rgb_of(const std::uint8_t* rgba, int width, int height)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t channel = 0; channel < 3; ++channel) rgb[3 * i + channel] = rgba[4 * i + channel];
    return rgb;
}

} // namespace

void append_kitty_image(const std::uint8_t* rgba, int width, int height, int columns, int rows, std::string& out)
{
    const std::vector<std::uint8_t> rgb = rgb_of(rgba, width, height);
    uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED);
    packed.resize(packed_size);
    const std::string text = base64(packed);

    char header[128];
    std::snprintf(header, sizeof header, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,q=2,", width, height, columns, rows);
    for (std::size_t at = 0; at < text.size() || at == 0; at += chunk_size) {
        const bool last = at + chunk_size >= text.size();
        out += at == 0 ? header : "\x1b_G";
        out += last ? "m=0;" : "m=1;";
        out.append(text, at, chunk_size);
        out += "\x1b\\";
    }
}

namespace {

// A PNG of the RGB pixels in memory, compressed for speed: a mode-19
// picture scaled by whole multiples is long runs, which the quickest zlib
// level already packs well.
bool encode_png(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& png)
{
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer) return false;
    png_infop info = png_create_info_struct(writer);
    if (!info || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(
        writer, &png,
        [](png_structp self, png_bytep data, png_size_t length) {
            auto* into = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(self));
            into->insert(into->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer, Z_BEST_SPEED);
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y)
        png_write_row(writer, &rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3]);
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

} // namespace

bool append_iterm_image(const std::uint8_t* rgba, int width, int height, int columns, int rows, std::string& out)
{
    std::vector<std::uint8_t> png;
    if (!encode_png(rgb_of(rgba, width, height), width, height, png)) return false;
    char header[128];
    std::snprintf(header, sizeof header, "\x1b]1337;File=inline=1;size=%zu;width=%d;height=%d;preserveAspectRatio=0:",
                  png.size(), columns, rows);
    out += header;
    out += base64(png);
    out += '\a';
    return true;
}

} // namespace pc::terminal
