/*
 * Scales a cropped part of the screen to a requested size by averaging a grid of samples for each
 * output pixel, and can write the result as a PNG file. The scaler looks up each sample's palette
 * colour and averages the colours, not the indexes. The file writer feeds those triples to the
 * shared PNG encoder and removes the file if encoding or closing fails.
 */
#include "pc/scaled_png.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <png.h>
#include <vector>

#include "pc/rgb_png.h"

namespace pc {
namespace {

// Samples along one side of an output pixel: at least 4, and at least one
// for each screen pixel it covers, so that none is passed over.
int samples_for(int from, int to) { return std::max(4, (from + to - 1) / to); }

} // namespace

std::vector<std::uint8_t> scaled_rgb(const Screen& screen, Crop crop, int width, int height)
{
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const Palette& palette = screen.palette();
    // Each axis has its own count: 320 pixels to 640 takes the minimum of 4, while 320 to 64 takes
    // 5.
    const int across = samples_for(crop.width, width), down = samples_for(crop.height, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            long sum[3] = {0, 0, 0};
            for (int sy = 0; sy < down; ++sy) {
                // The sample's centre, in screen pixels, rounded down.
                const long py = crop.y + ((long{y} * down + sy) * 2 + 1) * crop.height / (long{height} * down * 2);
                for (int sx = 0; sx < across; ++sx) {
                    // Doubling both sides keeps the half-sample offset in integers. With 320
                    // pixels to 640 and 4 samples, x = 1 ends at 15 * 320 / 5120 = 0 and x = 2
                    // starts at 17 * 320 / 5120 = 1. The result stays below crop.x + crop.width,
                    // so a crop inside the screen keeps pixel(), which checks no bounds, within
                    // it.
                    const long px = crop.x + ((long{x} * across + sx) * 2 + 1) * crop.width / (long{width} * across * 2);
                    const Rgb6 c = palette[screen.pixel(static_cast<int>(px), static_cast<int>(py))];
                    sum[0] += scale_6_to_8(c.red);
                    sum[1] += scale_6_to_8(c.green);
                    sum[2] += scale_6_to_8(c.blue);
                }
            }
            const long count = long{across} * down;
            png_byte* out = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3];
            // Adding half the count rounds to nearest: a sum of 1000 over 16 samples gives 63, not
            // 62.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<png_byte>((sum[c] + count / 2) / count);
        }
    }
    return rgb;
}

bool write_scaled_png(const std::filesystem::path& file, const Screen& screen, Crop crop, int width, int height,
                      std::string& error)
{
    const std::vector<png_byte> rgb = scaled_rgb(screen, crop, width, height);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string reason;
    bool ok = encode_rgb_png(out, rgb, width, height, reason);
    // Closing flushes buffered bytes, so a full disk may show up only here. The close runs whether
    // or not encoding worked, and an earlier reason from the encoder is kept.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        error = file.string() + ": " + reason;
        std::filesystem::remove(file);
    }
    return ok;
}

} // namespace pc
