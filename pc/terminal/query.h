// What the terminal says about itself when asked: the size of a cell in
// pixels (XTWINOPS 16), whether it reports the mouse in pixels (DECRQM for
// mode 1016), and whether it draws sixels (attribute 4 of its primary
// device attributes).  The device attributes are asked last: every
// terminal answers them, so their answer ends the wait.
#pragma once

#include <string_view>

namespace pc::terminal {

struct TerminalAnswers {
    bool answered = false; // the device attributes came back
    int cell_width = 0, cell_height = 0;
    bool pixel_mouse = false;
    bool sixels = false;
};

// The questions, as sent.
std::string_view terminal_questions();

// The answers found in what the terminal sent back.
TerminalAnswers read_answers(std::string_view replies);

// Asks the terminal on output_fd and reads its answers from input_fd, a
// terminal, for at most timeout_ms; in raw mode meanwhile, so that the
// answers are neither echoed nor held for a line.
TerminalAnswers ask_terminal(int input_fd, int output_fd, int timeout_ms);

} // namespace pc::terminal
