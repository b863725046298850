// The one writer of true-colour PNGs: frames and pictures at a size, the
// window's picture of what it shows, and the terminal's pictures.  A library of its own, built to be
// loaded anywhere, so that the window module can link it without the rest
// of the platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace pc {

// Writes width x height pixels, rgb's 8-bit red, green and blue triples row
// after row, to out as an RGB PNG.  False, with libpng's reason in reason,
// where it could not; out stays open either way, for its caller to close
// and to remove what it held.
bool encode_rgb_png(std::FILE* out, std::span<const std::uint8_t> rgb, int width, int height, std::string& reason);

// How a PNG is packed: as libpng packs by default, or at zlib's quickest
// level with every row filtered by SUB, for a picture made anew each time
// it is shown (a mode-19 picture scaled by whole multiples is long runs,
// which that level already packs well).
enum class PngPacking { standard, quick };

// The same, appended to png in memory, packed as asked.
bool encode_rgb_png(std::vector<std::uint8_t>& png, std::span<const std::uint8_t> rgb, int width, int height,
                    PngPacking packing, std::string& reason);

} // namespace pc
