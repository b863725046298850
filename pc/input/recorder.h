// A session as an input script: what a person gives the program, line by
// line as the program takes it, so that --input replays the same session.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "pc/input_device.h"

namespace pc::input {

class SessionRecorder {
public:
    // Owns the file.  A line that cannot be written goes to on_failure with
    // the reason, once.
    SessionRecorder(std::FILE* file, std::function<void(const std::string&)> on_failure);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // A key the program took: "key N", or "ext N" for an extended key.
    void key(KeyPress press);
    // What a mouse read reported: the changes since the last one, a move
    // first, then each button pressed or released.  A replay takes a move
    // and the button change after it in one read, as here.
    void mouse(const MouseState& state);

private:
    void line(const std::string& text);

    std::FILE* file_;
    std::function<void(const std::string&)> on_failure_;
    MouseState last_; // where a script's mouse starts
    bool failed_ = false;
};

} // namespace pc::input
