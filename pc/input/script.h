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

#include <cstdio>
#include <memory>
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
// The same for a whole file (for tests and tools; programs play a script
// with open_input_script, which never holds more than a line of it).
ParsedScript load_input_script(const std::string& path);

// Lines longer than this are refused, so that any stream can be read in
// little memory.
inline constexpr std::size_t max_script_line = 64 * 1024;

// A script read as a stream, one line at a time.
class ScriptReader {
public:
    explicit ScriptReader(std::FILE* file); // owns the file
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // Appends the events of the next line that has any.  False at the end
    // of the script, or at a bad line, with error saying why.
    bool read_events(std::vector<ScriptEvent>& events, std::string& error);
    // Back to the first line; false when the file cannot seek.
    bool rewind();

private:
    std::FILE* file_;
    int line_ = 0;
};

struct OpenedScript {
    std::unique_ptr<ScriptReader> reader; // null on failure
    std::vector<ScriptEvent> first_events; // already read from a stream that cannot seek
    std::string error;                    // "cannot read FILE: ..." or "line N: ..."
};

// Opens a script to play.  A regular file is checked line by line before
// the program starts, so a bad line is reported first; a pipe or a device
// has its first line checked, and any later bad line ends the script.
OpenedScript open_input_script(const std::string& path);

} // namespace pc::input
