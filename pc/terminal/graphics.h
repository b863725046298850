// Which of the terminal's ways of drawing a picture to use: one of the
// pixel protocols (kitty's graphics, DEC sixels, iTerm2's inline images)
// or character cells of block symbols in colour.
#pragma once

#include <optional>
#include <string_view>

#include "pc/terminal/graphics_choice.h"

namespace pc::terminal {

enum class Protocol { kitty, sixel, iterm, symbols };

enum class ColourDepth { truecolour, palette256 };

inline bool draws_pixels(Protocol protocol) { return protocol != Protocol::symbols; }

struct Capabilities {
    Protocol protocol = Protocol::symbols;
    ColourDepth depth = ColourDepth::palette256;
    // Whether the terminal draws the sextant symbols (U+1FB00..) itself
    // rather than hoping the font has them.
    bool sextants = false;
    // The quadrants (U+2596..259F): in nearly every font, but not in the
    // Linux console's, which has the half blocks only.
    bool quadrants = true;
};

// What the terminal described by this environment (TERM, TERM_PROGRAM,
// COLORTERM, ...) can do, as chafa's term database knows it.  A pixel
// protocol is preferred to symbols: kitty, then iTerm2, then sixels.  The
// colour depth follows COLORTERM; the Linux console has no quadrants.
Capabilities detect_capabilities(char** environment);

// The choice of --terminal-graphics applied to what was detected.  A
// terminal that chafa's database does not know may still say that it
// draws sixels (terminal_draws_sixels), which the automatic choice then
// prefers to symbols.
Capabilities choose_capabilities(TerminalGraphics choice, char** environment, bool terminal_draws_sixels = false);

std::string_view protocol_name(Protocol protocol);

} // namespace pc::terminal
