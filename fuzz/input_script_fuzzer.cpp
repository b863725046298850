// Input scripts on arbitrary text: the parser either gives events that all
// lie in range or one error naming a line of the text; parsed events are then
// played through pc::input::ScriptedInput as a program that alternates key
// and mouse polls would read them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pc/input/script.h"
#include "pc/input/scripted_input.h"

namespace {

using pc::input::ScriptEvent;

int line_count(std::string_view text)
{
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

// "line N: why", with N from 1 to the number of lines.
void check_error(const std::string& error, int lines)
{
    constexpr std::string_view prefix = "line ";
    FUZZ_CHECK(error.compare(0, prefix.size(), prefix) == 0);
    std::size_t at = prefix.size();
    long long number = 0;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9' && number <= lines)
        number = number * 10 + (error[at++] - '0');
    FUZZ_CHECK(at > prefix.size());
    FUZZ_CHECK(number >= 1 && number <= lines);
    FUZZ_CHECK(error.compare(at, 2, ": ") == 0);
    FUZZ_CHECK(error.size() > at + 2);
}

void check_event(const ScriptEvent& event, int lines, int& last_line)
{
    FUZZ_CHECK(event.line >= 1 && event.line <= lines);
    FUZZ_CHECK(event.line >= last_line); // events come in the order of their lines
    last_line = event.line;
    switch (event.kind) {
    case ScriptEvent::Kind::key: break;
    case ScriptEvent::Kind::line:
        // One console line: its end is the console's, never part of it.
        FUZZ_CHECK(event.text.find('\n') == std::string::npos);
        break;
    case ScriptEvent::Kind::move:
        FUZZ_CHECK(event.x >= 0 && event.x <= 319);
        FUZZ_CHECK(event.y >= 0 && event.y <= 199);
        break;
    case ScriptEvent::Kind::press:
    case ScriptEvent::Kind::release:
        FUZZ_CHECK(event.button == pc::left_button || event.button == pc::right_button ||
                   event.button == pc::middle_button);
        break;
    }
}

void check_mouse(const pc::MouseState& mouse)
{
    FUZZ_CHECK(mouse.x >= 0 && mouse.x <= 319);
    FUZZ_CHECK(mouse.y >= 0 && mouse.y <= 199);
    FUZZ_CHECK(mouse.buttons >= 0 && mouse.buttons <= 7);
}

// Each line happens at a moment of its own, so a pair of polls may find the
// next event held back for the pass after; but no two pairs in a row take
// nothing, so after two pairs an event and one more the keys and the mouse
// of a run between console lines are taken; the keys read on the way are
// the script's keys in order, and the mouse rests where the last move put
// it.  Console lines are read as the console reads them, each whole, in
// order.  After all of it the script has ended.
void play(const std::vector<ScriptEvent>& events)
{
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    FUZZ_CHECK(nowhere != nullptr);

    pc::MouseState expected_mouse;
    for (const ScriptEvent& event : events)
        if (event.kind == ScriptEvent::Kind::move) expected_mouse.x = event.x, expected_mouse.y = event.y;

    pc::input::ScriptedInput input(events, nowhere);
    FUZZ_CHECK(input.has_mouse());
    pc::MouseState mouse;
    std::size_t at = 0;
    while (at < events.size()) {
        if (events[at].kind == ScriptEvent::Kind::line) {
            const auto line = input.read_line();
            FUZZ_CHECK(line && *line == events[at].text + "\n");
            ++at;
            continue;
        }
        std::vector<pc::KeyPress> expected_keys;
        std::size_t end = at;
        for (; end < events.size() && events[end].kind != ScriptEvent::Kind::line; ++end)
            if (events[end].is_key()) expected_keys.push_back(events[end].key);
        std::vector<pc::KeyPress> keys;
        for (std::size_t pair = 0; pair <= 2 * (end - at); ++pair) {
            const auto key = input.poll_key();
            if (key && !input.ended()) keys.push_back(*key);
            mouse = input.read_mouse();
            check_mouse(mouse);
        }
        FUZZ_CHECK(keys == expected_keys);
        at = end;
    }
    // An ended script acts as a closed window.
    const auto key = input.poll_key();
    FUZZ_CHECK(input.ended());
    FUZZ_CHECK(key && *key == (pc::KeyPress{27, 0}));
    FUZZ_CHECK(input.read_mouse() == expected_mouse);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = line_count(text);
    const pc::input::ParsedScript script = pc::input::parse_input_script(text);
    if (!script.ok()) {
        FUZZ_CHECK(script.events.empty());
        check_error(script.error, lines);
        return 0;
    }
    int last_line = 1;
    for (const ScriptEvent& event : script.events) check_event(event, lines, last_line);
    play(script.events);
    return 0;
}
