// Input scripts: the keys and mouse actions of a session written one to a
// line, so a program can be driven without a person at the keyboard.
//
//   key 65 | key enter|esc|backspace|tab|space   one key, code and scan 0
//   ext 72                                      an extended key: code 0, scan 72
//   type some text                              one key for each byte
//   move X Y                                    X 0..319, Y 0..199
//   press left|right|middle, release ...        one button
//   click X Y                                   move, press left, release left
//   line TEXT                                   one console line, as typed before Enter;
//                                               \xHH is the byte HH and \\ a backslash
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
    enum class Kind { key, move, press, release, line };
    Kind kind = Kind::key;
    KeyPress key;    // for key
    std::string text; // for line: the console line without its line end
    int x = 0;       // for move
    int y = 0;       // for move
    int button = 0;  // for press and release: left_button, right_button or middle_button
    int line = 0;    // 1-based line of the script it came from

    bool is_key() const { return kind == Kind::key; }
    bool is_mouse() const { return kind == Kind::move || kind == Kind::press || kind == Kind::release; }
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

// Text as a script shows it, in a line's TEXT and in messages: bytes below
// 32 and above 126 as \xHH and a backslash as \\, so that the script is
// plain ASCII and a message cannot send escape sequences to a terminal.
std::string escape_script_text(std::string_view text);

// Lines longer than this are refused, so that any stream can be read in
// little memory.
inline constexpr std::size_t max_script_line = 64 * 1024;

// A script read as a stream, one line at a time.  A live script (a FIFO
// that a driver writes a line at a time) is read only as far as a reader
// asks: nothing is read ahead of what read_events returns.
class ScriptReader {
public:
    explicit ScriptReader(int fd); // owns the descriptor
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // Appends the events of the next line that has any, waiting for it on
    // a stream.  False at the end of the script, or at a bad line, with
    // error saying why.
    bool read_events(std::vector<ScriptEvent>& events, std::string& error);
    // Whether read_events can answer without waiting for a writer: always
    // for a file, for a stream when a line (or its end) is already there.
    bool ready();
    // Back to the first line; false when the file cannot seek.
    bool rewind();

private:
    // The next line without its line end; false at the end or on an error.
    bool read_line(std::string& line, bool& too_long, std::string& error);
    bool fill(std::string& error);

    int fd_;
    bool regular_ = false;
    std::string buffer_;
    std::size_t buffer_pos_ = 0;
    bool at_end_ = false;
    int line_ = 0;
};

struct OpenedScript {
    std::unique_ptr<ScriptReader> reader; // null on failure
    std::vector<ScriptEvent> first_events; // already read from a stream that cannot seek
    std::string error;                    // "cannot read FILE: ..." or "line N: ..."
    bool has_lines = false;               // a file with console lines
};

// Opens a script to play.  A regular file is checked line by line before
// the program starts, so a bad line is reported first; a pipe or a device
// has its first line checked, and any later bad line ends the script.
// Whether a file has console lines is known here; a stream shows it as it
// is read.
OpenedScript open_input_script(const std::string& path);

} // namespace pc::input
