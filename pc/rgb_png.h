// The one writer of true-colour PNGs: frames and pictures at a size, and the
// window's picture of what it shows.  A library of its own, built to be
// loaded anywhere, so that the window module can link it without the rest
// of the platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pc {

// Writes width x height pixels, rgb's 8-bit red, green and blue triples row
// after row, to out as an RGB PNG.  False, with libpng's reason in reason,
// where it could not; out stays open either way, for its caller to close
// and to remove what it held.
bool encode_rgb_png(std::FILE* out, std::span<const std::uint8_t> rgb, int width, int height, std::string& reason);

} // namespace pc
