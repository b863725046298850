// The controlling terminal's settings, and putting them back on every way
// out of the program: a normal end, exit(), the signals that end it (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, and as best it can SIGABRT and the faults), and
// the stop of Ctrl+Z, after which SIGCONT sets everything up again.
#pragma once

#include <string_view>

namespace pc::terminal {

// Installs the exit and signal handlers; call once before touching the
// terminal.  A signal the program inherited as ignored stays ignored (nohup).
// Also notes SIGWINCH and SIGCONT so a picture can be redrawn.
void install_restore_handlers();

// Characters one key at a time, without echo, until leave_raw_mode().
// Signals still come from their keys, so Ctrl+C ends the program.
bool enter_raw_mode(int fd);
void leave_raw_mode();

// The sequences a display sends to standard output: `enter` when the program
// takes the terminal again after a stop, `leave` when it ends or stops while
// they are set (leaving the alternate screen, showing the cursor).
// At most 63 characters each.
void set_screen_sequences(std::string_view enter, std::string_view leave);
void clear_screen_sequences();

// How many times the program took the terminal again after a stop; the
// screen was cleared each time.
unsigned screen_retaken();

// Whether the picture must be drawn again: the terminal was resized, or the
// program came back from a stop, since the last call.
bool take_redraw();

// Whether the terminal named by TERM can move its cursor and so show a
// picture or be cleared; a dumb terminal (or no TERM at all) cannot.
bool can_draw();

} // namespace pc::terminal
