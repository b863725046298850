// The screen on the terminal behind standard output, on its alternate
// screen: drawn through libchafa with the terminal's pixel protocol or in
// block symbols, at the shape of a 4:3 monitor.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "pc/display.h"
#include "pc/input_device.h"
#include "pc/terminal/graphics_choice.h"
#include "pc/screen.h"
#include "pc/terminal/graphics.h"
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

// What the display asks of the picture it sends (Picture, in picture.h).
class TerminalPicture {
public:
    virtual ~TerminalPicture() = default;
    virtual std::string update(const Screen& screen, std::optional<MouseState> pointer, const TerminalSize& size) = 0;
    virtual void forget() = 0;
    virtual const Layout& layout() const = 0;
    virtual const Capabilities& capabilities() const = 0;
};

// The picture's maker: the one entry point of the picture module
// (picture_module.cpp), which brings libchafa, loaded only for this
// display.  A picture with the capabilities choose_capabilities picks,
// which the caller owns.
using OpenPicture = TerminalPicture* (*)(TerminalGraphics choice, char** environment, bool terminal_draws_sixels);

// The picture is made when the first one is about to go up, once the
// terminal has said what it draws.
std::unique_ptr<Display> make_terminal_display(std::FILE* output, const DisplaySettings& settings,
                                               std::shared_ptr<Placement> placement, OpenPicture open_picture);

} // namespace pc::terminal
