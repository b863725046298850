// A session as an input script: what a person gives the program, line by
// line as the program takes it, so that --input replays the same session.
#pragma once

#include <functional>
#include <string_view>

#include "pc/input_device.h"

namespace pc::input {

class SessionRecorder {
public:
    // Each line of the script goes to write_line, without its line end.
    explicit SessionRecorder(std::function<void(std::string_view)> write_line);

    // A key the program took: "key N", or "ext N" for an extended key.
    void key(KeyPress press);
    // What a mouse read reported: the changes since the last one, a move
    // first, then each button pressed or released.  A replay takes a move
    // and the button change after it in one read, as here.
    void mouse(const MouseState& state);
    // A console line the program read, without its line end: "line TEXT".
    void line(std::string_view text);

private:
    std::function<void(std::string_view)> write_line_;
    MouseState last_; // where a script's mouse starts
};

} // namespace pc::input
