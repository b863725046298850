// Sixels with the picture's own colours.  chafa's sixel encoder builds a
// palette by median cut, which merges colours of a 256-colour screen; a
// mode-19 picture already has at most 256, so each gets a register of its
// own and the picture arrives as it is (to the percent that sixel colours
// are given in).
#pragma once

#include <cstdint>
#include <string>

namespace pc::terminal {

// Appends the sixel data of an RGBA image (alpha ignored) whose height is
// a whole number of six-row bands, from the colour registers to the last
// band, between the introducer and the terminator that the caller writes.
// False, with nothing appended, when it has more than 256 colours.
bool append_sixel_body(const std::uint8_t* rgba, int width, int height, std::string& out);

} // namespace pc::terminal
