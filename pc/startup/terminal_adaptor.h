// The program's side of the terminal picture module: a
// terminal::TerminalPicture over the plain C calls of
// pc/terminal/picture_module_abi.h.
#pragma once

#include <memory>

#include "pc/terminal/display.h"
#include "pc/terminal/picture_module_abi.h"

namespace pc {

// A picture through the module's calls, whose version the caller has
// checked; null only when the module cannot make one.
std::unique_ptr<terminal::TerminalPicture> open_module_picture(const pc_terminal_picture_api& api,
                                                               TerminalGraphics choice, char** environment,
                                                               bool terminal_draws_sixels);

} // namespace pc
