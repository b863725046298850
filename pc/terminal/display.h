// The screen on the terminal behind standard output, on its alternate
// screen: drawn through libchafa with the terminal's pixel protocol or in
// block symbols, at the shape of a 4:3 monitor.
#pragma once

#include <cstdio>
#include <memory>

#include "pc/display.h"
#include "pc/options.h"
#include "pc/terminal/layout.h"

namespace pc::terminal {

// Where the picture was last drawn, shared by the display that draws it
// and the input that maps the terminal's mouse reports back to screen
// pixels.
struct Placement {
    Layout layout;
    bool pixel_mouse = false; // reports come in pixels (SGR-Pixels, 1016)
};

struct DisplaySettings {
    TerminalGraphics graphics = TerminalGraphics::automatic;
    // Ask the terminal for mouse reports while the picture shows.
    bool mouse_reports = false;
    // Where the terminal's answers come from when it is asked about
    // itself; -1: it is not asked (its input is not the terminal).
    int answers_fd = -1;
};

std::unique_ptr<Display> make_terminal_display(std::FILE* output, const DisplaySettings& settings,
                                               std::shared_ptr<Placement> placement);

} // namespace pc::terminal
