// Kitty's and iTerm2's images with the pixels compressed.  chafa sends
// both as plain pixels in base64 (RGBA to kitty, an uncompressed TIFF to
// iTerm2), near 4 MB for a picture of 960 x 720; the same pixels through
// zlib (kitty's o=z) or as a PNG are a few tens of kilobytes for a mode-19
// screen scaled by whole multiples, which matters over SSH.
#pragma once

#include <cstdint>
#include <string>

namespace pc::terminal {

// Appends an RGBA image (alpha ignored) shown over columns x rows cells
// at the cursor, transmitted as zlib-compressed RGB in chunks; kitty is
// asked not to answer (q=2).
void append_kitty_image(const std::uint8_t* rgba, int width, int height, int columns, int rows, std::string& out);

// Appends an RGBA image (alpha ignored) as an iTerm2 inline PNG stretched
// over columns x rows cells at the cursor; false, with nothing appended,
// when the PNG cannot be made.
bool append_iterm_image(const std::uint8_t* rgba, int width, int height, int columns, int rows, std::string& out);

} // namespace pc::terminal
