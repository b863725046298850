// The window display as a module of its own, which the programs load only
// when they try a window: SDL2 and the desktop's libraries come with it,
// and a run without a window never loads them.  Its one entry point opens
// the window; the programs own the display it returns.
#include <string>

#include "pc/window/window_display.h"

extern "C" __attribute__((visibility("default"))) pc::Display* pc_window_open(const char* title, bool whole_console,
                                                                              std::string* why_not)
{
    return pc::open_window_display(title, whole_console, *why_not).release();
}
