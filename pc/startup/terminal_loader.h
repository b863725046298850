// The terminal display, whose picture is loaded with libchafa only when
// that display is chosen.
#pragma once

#include <string>

#include "pc/startup/displays.h"
#include "pc/terminal/display.h"

namespace pc {

// The picture module's maker, or null with the reason in why_not: no
// module where the program looks for it (pc/startup/module_loader.h), or one that
// cannot be loaded.
terminal::OpenPicture load_terminal_picture(std::string& why_not);

// The table's row for the terminal.  By default it is tried only where
// both ends of the console are a terminal that can show a picture.
OpenedDisplay open_terminal(const DisplayRequest& request);

} // namespace pc
