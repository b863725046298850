// The console's terminal: raw mode through the restore handlers, so that
// every way out puts the terminal's settings back, and the clearing of the
// text screen where the terminal can move its cursor.
#pragma once

#include <memory>

#include "pc/console_terminal.h"

namespace pc::terminal {

std::unique_ptr<ConsoleTerminal> make_console_terminal();

} // namespace pc::terminal
