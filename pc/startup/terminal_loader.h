// The terminal display's picture, loaded with libchafa only when that
// display is chosen.
#pragma once

#include <string>

#include "pc/terminal/display.h"

namespace pc {

// The picture module's maker, or null with the reason in why_not: no
// module where the program looks for it (pc/startup/module_loader.h), or one that
// cannot be loaded.
terminal::OpenPicture load_terminal_picture(std::string& why_not);

// The terminal display's picture, whose module is loaded only here, when
// that display is chosen; null with the reason when the terminal cannot
// show one.
terminal::OpenPicture terminal_picture(std::string& why_not);

} // namespace pc
