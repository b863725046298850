// The terminal that the console runs in, when its input or output is one:
// what the console and the machine ask of it, behind which the terminal's
// own settings and their restoring on every way out stay with its door.
#pragma once

#include <cstdio>

namespace pc {

class ConsoleTerminal {
public:
    virtual ~ConsoleTerminal() = default;
    // Characters one key at a time, without echo, until leave_raw_mode().
    virtual void enter_raw_mode(int fd) = 0;
    virtual void leave_raw_mode() = 0;
    // The return to the text mode clears the terminal too, when it is the
    // text screen (a terminal that cannot move its cursor is left alone).
    virtual void clear_text_screen(std::FILE* output) = 0;
};

} // namespace pc
