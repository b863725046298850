// The terminal display's picture as a module of its own, which the
// programs load only when they draw on the terminal: libchafa, and GLib
// with it, come with it, and a run without that display never loads them.
// Its one entry point makes the picture; the display owns it.
#include "pc/terminal/picture.h"

extern "C" __attribute__((visibility("default"))) pc::terminal::TerminalPicture*
pc_terminal_picture_open(pc::TerminalGraphics choice, char** environment, bool terminal_draws_sixels)
{
    return new pc::terminal::Picture(pc::terminal::choose_capabilities(choice, environment, terminal_draws_sixels));
}
