/*
 * Works out what the terminal can draw from its environment variables and chafa's terminal
 * database, then applies the user's choice on top. detect_capabilities takes the colour depth and
 * the block symbols from the variables and the protocol from chafa. choose_capabilities starts
 * from that result and changes nothing but the protocol.
 */
#include "pc/terminal/graphics.h"

#include <chafa.h>

#include <cstring>

namespace pc::terminal {
namespace {

// The result points into the matching entry, so it lives no longer than the environment block. The
// test for '=' right after the name keeps TERM from matching TERM_PROGRAM=..., where the next
// character is '_'. A variable set to nothing gives an empty string, an absent one null.
const char* variable(char** environment, std::string_view name)
{
    for (char** entry = environment; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=')
            return *entry + name.size() + 1;
    }
    return nullptr;
}

bool says_truecolour(char** environment)
{
    const char* announced = variable(environment, "COLORTERM");
    return announced && (std::strcmp(announced, "truecolor") == 0 || std::strcmp(announced, "24bit") == 0);
}

// Terminals that draw the block symbols from their own geometry, so the
// sextants show whatever the font.
bool draws_sextants_itself(char** environment)
{
    const char* term = variable(environment, "TERM");
    const char* program = variable(environment, "TERM_PROGRAM");
    // An unset TERM becomes an empty name, which matches none of the terminals below and leaves
    // the decision to TERM_PROGRAM.
    const std::string_view name = term ? term : "";
    return name.starts_with("foot") || name == "xterm-kitty" || name.starts_with("wezterm") ||
           name.starts_with("contour") || (program && std::strcmp(program, "WezTerm") == 0);
}

} // namespace

Capabilities detect_capabilities(char** environment)
{
    Capabilities found;
    found.depth = says_truecolour(environment) ? ColourDepth::truecolour : ColourDepth::palette256;
    found.sextants = draws_sextants_itself(environment);
    const char* term = variable(environment, "TERM");
    found.quadrants = !(term && std::strcmp(term, "linux") == 0);
    ChafaTermDb* database = chafa_term_db_get_default();
    ChafaTermInfo* info = chafa_term_db_detect(database, environment);
    // The order of these tests is the order of preference; where none succeeds, the default in
    // Capabilities, symbols, stands.
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        found.protocol = Protocol::kitty;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        found.protocol = Protocol::iterm;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        found.protocol = Protocol::sixel;
    chafa_term_info_unref(info);
    return found;
}

Capabilities choose_capabilities(TerminalGraphics choice, char** environment, bool terminal_draws_sixels)
{
    Capabilities found = detect_capabilities(environment);
    switch (choice) {
    case TerminalGraphics::automatic:
        // The terminal's own answer only fills a gap: a detected kitty stays kitty even when
        // sixels are reported too.
        if (found.protocol == Protocol::symbols && terminal_draws_sixels) found.protocol = Protocol::sixel;
        break;
    // A named protocol is taken even if detection did not find it.
    case TerminalGraphics::kitty: found.protocol = Protocol::kitty; break;
    case TerminalGraphics::sixel: found.protocol = Protocol::sixel; break;
    case TerminalGraphics::iterm: found.protocol = Protocol::iterm; break;
    case TerminalGraphics::symbols: found.protocol = Protocol::symbols; break;
    }
    return found;
}

std::string_view protocol_name(Protocol protocol)
{
    switch (protocol) {
    case Protocol::kitty: return "kitty";
    case Protocol::sixel: return "sixel";
    case Protocol::iterm: return "iterm";
    case Protocol::symbols: return "symbols";
    }
    return "symbols";
}

} // namespace pc::terminal
