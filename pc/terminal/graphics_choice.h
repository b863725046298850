// How the terminal display draws: the protocol it detects, or one named by
// --terminal-graphics.
#pragma once

#include <optional>
#include <string_view>

namespace pc {

enum class TerminalGraphics { automatic, kitty, sixel, iterm, symbols };

namespace terminal {

inline std::optional<TerminalGraphics> graphics_named(std::string_view name)
{
    if (name == "auto") return TerminalGraphics::automatic;
    if (name == "kitty") return TerminalGraphics::kitty;
    if (name == "sixel") return TerminalGraphics::sixel;
    if (name == "iterm") return TerminalGraphics::iterm;
    if (name == "symbols") return TerminalGraphics::symbols;
    return std::nullopt;
}

} // namespace terminal
} // namespace pc
