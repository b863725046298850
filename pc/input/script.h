// Input scripts: the keys and mouse actions of a session written one to a
// line, so a program can be driven without a person at the keyboard.
//
//   key 65 | key enter|esc|backspace|tab|space   one key, code and scan 0
//   ext 72                                      an extended key: code 0, scan 72
//   type some text                              one key for each byte
//   move X Y                                    X 0..319, Y 0..199
//   press left|right|middle, release ...        one button
//   click X Y                                   move, press left, release left
//   # a comment, and blank lines, are skipped
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/input_device.h"

namespace pc::input {

struct ScriptEvent {
    enum class Kind { key, move, press, release };
    Kind kind = Kind::key;
    KeyPress key;    // for key
    int x = 0;       // for move
    int y = 0;       // for move
    int button = 0;  // for press and release: left_button, right_button or middle_button
    int line = 0;    // 1-based line of the script it came from

    bool is_key() const { return kind == Kind::key; }
    friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

struct ParsedScript {
    std::vector<ScriptEvent> events;
    std::string error; // "line N: ..." or "cannot read FILE: ..."; empty when it parsed
    bool ok() const { return error.empty(); }
};

// Stops at the first bad line; events is empty then.
ParsedScript parse_input_script(std::string_view text);
ParsedScript load_input_script(const std::string& path);

} // namespace pc::input
