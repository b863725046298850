/*
 * Turns live input into script lines and passes each to write_line_ at once. Keys and console
 * lines are written as they come, whereas mouse compares each state with last_ and writes only the
 * differences.
 */
#include "pc/input/recorder.h"

#include "pc/input/script.h"

#include <string>
#include <utility>

namespace pc::input {

SessionRecorder::SessionRecorder(std::function<void(std::string_view)> write_line) : write_line_(std::move(write_line))
{
}

void SessionRecorder::key(KeyPress press)
{
    // Code 0 marks an extended key, which is then told by its scan code.
    write_line_(press.code == 0 ? "ext " + std::to_string(press.scan) : "key " + std::to_string(press.code));
}

void SessionRecorder::line(std::string_view text) { write_line_("line " + escape_script_text(text)); }

void SessionRecorder::mouse(const MouseState& state)
{
    if (state.x != last_.x || state.y != last_.y)
        write_line_("move " + std::to_string(state.x) + " " + std::to_string(state.y));
    static constexpr struct {
        int bit;
        const char* name;
    } buttons[] = {{left_button, "left"}, {right_button, "right"}, {middle_button, "middle"}};
    for (const auto& button : buttons) {
        const bool was = (last_.buttons & button.bit) != 0;
        const bool is = (state.buttons & button.bit) != 0;
        if (was != is) write_line_(std::string(is ? "press " : "release ") + button.name);
    }
    // Stored only after the comparisons, which need the previous state to find any change.
    last_ = state;
}

} // namespace pc::input
