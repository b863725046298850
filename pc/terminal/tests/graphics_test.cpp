/*
 * Tests how the graphics protocol and its abilities are chosen from an option name, from
 * environment variables and from both, and then how one ability changes what is drawn. The choice
 * is checked against environments built in memory and handed over as arrays, not taken from the
 * process. The drawing test feeds a picture's output to the emulator and looks at the characters
 * left in its cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator.h"
#include "pc/screen.h"
#include "pc/terminal/graphics.h"
#include "pc/terminal/picture.h"

namespace {

using pc::terminal::ColourDepth;
using pc::terminal::Protocol;

// Builds an array in the form of envp, ended by a null pointer. The pointers lead into the
// caller's strings, so those must outlive the result and stay unchanged while it is in use.
std::vector<char*> environment(std::vector<std::string>& variables)
{
    std::vector<char*> pointers;
    for (auto& variable : variables) pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    return pointers;
}

TEST(TerminalGraphics, NamedAsTheOptionNamesThem)
{
    using pc::TerminalGraphics;
    // A name that is not an option, the empty one included, must give no value instead of falling
    // back to automatic.
    const struct {
        const char* name;
        std::optional<TerminalGraphics> graphics;
    } cases[] = {
        {"auto", TerminalGraphics::automatic}, {"kitty", TerminalGraphics::kitty},
        {"sixel", TerminalGraphics::sixel},    {"iterm", TerminalGraphics::iterm},
        {"symbols", TerminalGraphics::symbols}, {"regis", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::terminal::graphics_named(c.name), c.graphics) << c.name;
}

TEST(TerminalGraphics, DetectedFromTheEnvironmentAsChafaKnowsTerminals)
{
    // Depth follows COLORTERM in these cases: "truecolor" and "24bit" both mean truecolour, and
    // without the variable 256 colours are expected, even from kitty. Sextants and quadrants are
    // told apart, since a terminal may have the second without the first.
    const struct {
        std::vector<std::string> variables;
        Protocol protocol;
        ColourDepth depth;
        bool sextants, quadrants;
    } cases[] = {
        {{"TERM=xterm-kitty"}, Protocol::kitty, ColourDepth::palette256, true, true},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, Protocol::iterm, ColourDepth::palette256, false, true},
        {{"TERM=foot", "COLORTERM=truecolor"}, Protocol::sixel, ColourDepth::truecolour, true, true},
        {{"TERM=mlterm"}, Protocol::sixel, ColourDepth::palette256, false, true},
        {{"TERM=xterm-256color", "COLORTERM=24bit"}, Protocol::symbols, ColourDepth::truecolour, false, true},
        {{"TERM=linux"}, Protocol::symbols, ColourDepth::palette256, false, false},
        {{}, Protocol::symbols, ColourDepth::palette256, false, true},
    };
    // Copied, because the table is const and environment() needs strings it can point into for
    // writing. The copy lives as long as env does.
    for (auto c : cases) {
        std::vector<char*> env = environment(c.variables);
        const auto found = pc::terminal::detect_capabilities(env.data());
        // The empty environment has no first variable to name in a failure message.
        const std::string name = c.variables.empty() ? "nothing" : c.variables[0];
        EXPECT_EQ(found.protocol, c.protocol) << name;
        EXPECT_EQ(found.depth, c.depth) << name;
        EXPECT_EQ(found.sextants, c.sextants) << name;
        EXPECT_EQ(found.quadrants, c.quadrants) << name;
    }
    // The option wins over what was found, and keeps the rest.
    std::vector<std::string> kitty{"TERM=xterm-kitty", "COLORTERM=truecolor"};
    std::vector<char*> env = environment(kitty);
    const auto chosen = pc::terminal::choose_capabilities(pc::TerminalGraphics::symbols, env.data());
    EXPECT_EQ(chosen.protocol, Protocol::symbols);
    EXPECT_EQ(chosen.depth, ColourDepth::truecolour);
    EXPECT_EQ(pc::terminal::choose_capabilities(pc::TerminalGraphics::automatic, env.data()).protocol, Protocol::kitty);
    // A terminal that says it draws sixels gets them in place of symbols,
    // but not in place of kitty's images, nor against the option.
    EXPECT_EQ(pc::terminal::choose_capabilities(pc::TerminalGraphics::automatic, env.data(), true).protocol,
              Protocol::kitty);
    std::vector<std::string> unknown{"TERM=xterm-256color"};
    // env now points into unknown. The table above expects symbols for this TERM, so it is the
    // last argument that turns automatic into sixel.
    env = environment(unknown);
    EXPECT_EQ(pc::terminal::choose_capabilities(pc::TerminalGraphics::automatic, env.data(), true).protocol,
              Protocol::sixel);
    EXPECT_EQ(pc::terminal::choose_capabilities(pc::TerminalGraphics::symbols, env.data(), true).protocol,
              Protocol::symbols);
}

TEST(TerminalGraphics, TheLinuxConsoleGetsNoQuadrants)
{
    // A picture of diagonal halves in every cell of 4 x 5 screen pixels,
    // which quadrants would draw best.
    pc::Screen screen;
    // Colour 15 goes where both halves of the test agree: pixels 0,0 and 2,2 get it, while 2,0 and
    // 0,2 get colour 1. The blocks alternate like a chessboard in both directions.
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) screen.set_pixel(x, y, (x % 4 < 2) == (y % 5 < 2) ? 15 : 1);
    // The run with quadrants shows that this pattern really calls for them; without it, finding
    // none in the second run would prove nothing.
    for (const bool quadrants : {true, false}) {
        pc::terminal::Capabilities capabilities;
        capabilities.quadrants = quadrants;
        pc::terminal::Picture picture(capabilities);
        // 80 x 40 cells of 8 x 12 pixels make the 640 x 480 that update() is told, so both sides
        // agree on the cell size.
        pc::terminal::testing::Emulator terminal(80, 40, 8, 12);
        ASSERT_TRUE(terminal.feed(picture.update(screen, std::nullopt, {80, 40, 640, 480}))) << terminal.error();
        int seen = 0;
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 80; ++column) {
                const char32_t symbol = terminal.cell(column, row).symbol;
                // U+2596 to U+259F are the quadrant characters. The half blocks have lower codes
                // and are not counted, so they may appear in either run.
                if (symbol >= U'\u2596' && symbol <= U'\u259f') ++seen;
            }
        if (quadrants) EXPECT_GT(seen, 0) << "elsewhere the quadrants are used";
        else EXPECT_EQ(seen, 0);
    }
}

} // namespace
