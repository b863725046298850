/*
 * Turns RGBA pixels into the escape sequences that show them as an image. Both forms drop the
 * alpha channel, compress (zlib for kitty, PNG for iTerm2), encode the result in base64 and append
 * it to the caller's string. Neither moves the cursor, so the caller must have placed it first.
 */
#include "pc/terminal/images.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "pc/rgb_png.h"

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
        // Three bytes make four characters of six bits. A lone last byte 77 gives indices 19 and
        // 16, then padding: "TQ==".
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
    // packed_size goes into compress2 as the room available and comes back as the length used,
    // hence the resize afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED);
    packed.resize(packed_size);
    const std::string text = base64(packed);

    char header[128];
    std::snprintf(header, sizeof header, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,q=2,", width, height, columns, rows);
    // The test for at == 0 sends one chunk even when the text is empty. 10000 characters go out as
    // 4096, 4096 and 1808, marked m=1, m=1 and m=0; only the first chunk carries the image's keys.
    for (std::size_t at = 0; at < text.size() || at == 0; at += chunk_size) {
        const bool last = at + chunk_size >= text.size();
        out += at == 0 ? header : "\x1b_G";
        out += last ? "m=0;" : "m=1;";
        out.append(text, at, chunk_size);
        out += "\x1b\\";
    }
}

bool append_iterm_image(const std::uint8_t* rgba, int width, int height, int columns, int rows, std::string& out)
{
    std::vector<std::uint8_t> png;
    std::string reason;
    // The PNG is made before out is touched, so a failure leaves the caller's string as it was.
    if (!encode_rgb_png(png, rgb_of(rgba, width, height), width, height, PngPacking::quick, reason)) return false;
    char header[128];
    // The size is that of the PNG before base64, while width and height count cells.
    std::snprintf(header, sizeof header, "\x1b]1337;File=inline=1;size=%zu;width=%d;height=%d;preserveAspectRatio=0:",
                  png.size(), columns, rows);
    out += header;
    out += base64(png);
    out += '\a';
    return true;
}

} // namespace pc::terminal
