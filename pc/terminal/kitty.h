// Kitty's graphics with the pixels compressed.  chafa sends kitty its
// images as plain RGBA in base64, near 4 MB for a picture of 960 x 720;
// the same pixels through zlib (kitty's o=z) are a few tens of kilobytes
// for a mode-19 screen scaled by whole multiples, which matters over SSH.
#pragma once

#include <cstdint>
#include <string>

namespace pc::terminal {

// Appends an RGBA image (alpha ignored) shown over columns x rows cells
// at the cursor, transmitted as zlib-compressed RGB in chunks; kitty is
// asked not to answer (q=2).
void append_kitty_image(const std::uint8_t* rgba, int width, int height, int columns, int rows, std::string& out);

} // namespace pc::terminal
