// The controlling terminal's settings, and putting them back on every way
// out of the program: a normal end, exit(), SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <string_view>

namespace pc::terminal {

// Installs the exit and signal handlers; call once before touching the
// terminal.  Also notes SIGWINCH so a picture can be redrawn on resize.
void install_restore_handlers();

// Characters one key at a time, without echo, until leave_raw_mode().
// Signals still come from their keys, so Ctrl+C ends the program.
bool enter_raw_mode(int fd);
void leave_raw_mode();

// Text written to standard output if the program ends while it is set, such
// as the sequences that leave the alternate screen and show the cursor.
// At most 63 characters.
void set_exit_sequence(std::string_view text);
void clear_exit_sequence();

// Whether the terminal was resized since the last call.
bool take_resize();

} // namespace pc::terminal
