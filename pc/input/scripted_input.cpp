/*
 * Plays script events to three kinds of read: keyboard, mouse and console line. Each read consults
 * or clears held_, lets check_end pull in the next script line if the queue is empty, and then
 * takes the front event only when it is of its own kind. An event for another device stays at the
 * front, so the order of the script is kept. Once ended_ is set, keys are Esc, console lines are
 * absent and the mouse keeps its last position with no buttons down.
 */
#include "pc/input/scripted_input.h"

#include <string>
#include <utility>

namespace pc::input {

namespace {

constexpr KeyPress esc_key{27, 0};

bool has_line(const std::deque<ScriptEvent>& events)
{
    for (const auto& event : events)
        if (event.kind == ScriptEvent::Kind::line) return true;
    return false;
}

} // namespace

ScriptedInput::ScriptedInput(std::vector<ScriptEvent> events, std::FILE* errors)
    : events_(events.begin(), events.end()), errors_(errors), gives_lines_(has_line(events_))
{
}

ScriptedInput::ScriptedInput(OpenedScript script, std::FILE* errors)
    : events_(script.first_events.begin(), script.first_events.end()), reader_(std::move(script.reader)),
      errors_(errors), gives_lines_(script.has_lines || has_line(events_))
{
}

const ScriptEvent* ScriptedInput::next(bool wait)
{
    // The script is read only when the queue is empty, and without wait only if the reader can
    // answer at once, so a quiet live script does not block the caller.
    if (events_.empty() && reader_ && !ended_ && (wait || reader_->ready())) {
        std::vector<ScriptEvent> more;
        std::string error;
        if (!reader_->read_events(more, error)) {
            // A null reader_ with an empty queue is how check_end tells the end from a stream that
            // is merely quiet.
            reader_.reset();
            if (!error.empty()) end("input script " + error + "\n");
        }
        events_.assign(more.begin(), more.end());
        gives_lines_ = gives_lines_ || has_line(events_);
    }
    return events_.empty() ? nullptr : &events_.front();
}

void ScriptedInput::end(const std::string& message)
{
    std::fputs(message.c_str(), errors_);
    std::fflush(errors_);
    ended_ = true;
    mouse_.buttons = 0;
}

bool ScriptedInput::check_end(bool wait)
{
    // Without waiting, a stream that has sent nothing more has not ended.
    if (!ended_ && !next(wait) && !reader_) end("input script ended\n");
    return ended_;
}

void ScriptedInput::advance()
{
    events_.pop_front();
    // Taking an event clears the count, so long polling between events does not add up.
    stuck_reads_ = 0;
}

// A read that found the script waiting at a line for the other device.
void ScriptedInput::count_stuck_read(const char* waited_for)
{
    if (++stuck_reads_ < stuck_read_limit) return;
    end("input script stuck at line " + std::to_string(next()->line) + ": the program waits for " + waited_for +
        "\n");
}

bool ScriptedInput::held_back(Device device)
{
    const bool held = held_ == device;
    // A read of either device ends the moment of the line taken before it.
    held_ = Device::none;
    return held;
}

std::optional<KeyPress> ScriptedInput::poll_key()
{
    const bool held = held_back(Device::keyboard);
    // A held read does not wait: it would answer nothing new whatever arrived.
    if (check_end(!held)) return esc_key;
    if (held || !next()) return std::nullopt;
    if (next()->is_key()) {
        const KeyPress key = next()->key;
        advance();
        held_ = Device::mouse;
        return key;
    }
    count_stuck_read("a key");
    if (ended_) return esc_key;
    return std::nullopt;
}

MouseState ScriptedInput::read_mouse()
{
    const bool held = held_back(Device::mouse);
    if (check_end(!held)) return mouse_;
    if (held || !next()) return mouse_;
    if (!next()->is_mouse()) {
        count_stuck_read("the mouse");
        return mouse_;
    }
    // The moves after the first line are taken only when they are there
    // already: a live script's next line may be for the other device.
    for (const ScriptEvent* event = next(); event && event->is_mouse(); event = next()) {
        // Copied because advance pops the element that event points to.
        const ScriptEvent taken = *event;
        advance();
        held_ = Device::keyboard;
        if (taken.kind == ScriptEvent::Kind::move) {
            mouse_.x = taken.x;
            mouse_.y = taken.y;
            continue;
        }
        if (taken.kind == ScriptEvent::Kind::press)
            mouse_.buttons |= taken.button;
        else
            mouse_.buttons &= ~taken.button;
        break;
    }
    return mouse_;
}

std::optional<std::string> ScriptedInput::read_line()
{
    held_ = Device::none;
    if (check_end(true)) return std::nullopt;
    if (next()->kind != ScriptEvent::Kind::line) {
        end("input script stuck at line " + std::to_string(next()->line) + ": the program waits for a console line\n");
        return std::nullopt;
    }
    std::string line = next()->text + "\n";
    advance();
    // The next mouse read sees nothing new, but a key read may take the following line at once.
    held_ = Device::mouse;
    return line;
}

} // namespace pc::input
