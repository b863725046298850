#include "pc/input/scripted_input.h"

#include <string>
#include <utility>

namespace pc::input {

namespace {
constexpr KeyPress esc_key{27, 0};
}

ScriptedInput::ScriptedInput(std::vector<ScriptEvent> events, std::FILE* errors)
    : events_(events.begin(), events.end()), errors_(errors)
{
}

ScriptedInput::ScriptedInput(OpenedScript script, std::FILE* errors)
    : events_(script.first_events.begin(), script.first_events.end()), reader_(std::move(script.reader)),
      errors_(errors)
{
}

const ScriptEvent* ScriptedInput::next()
{
    if (events_.empty() && reader_ && !ended_) {
        std::vector<ScriptEvent> more;
        std::string error;
        if (!reader_->read_events(more, error)) {
            reader_.reset();
            if (!error.empty()) end("input script " + error + "\n");
        }
        events_.assign(more.begin(), more.end());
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

bool ScriptedInput::check_end()
{
    if (!ended_ && !next()) end("input script ended\n");
    return ended_;
}

void ScriptedInput::advance()
{
    events_.pop_front();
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
    if (check_end()) return esc_key;
    if (held_back(Device::keyboard)) return std::nullopt;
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
    if (check_end()) return mouse_;
    if (held_back(Device::mouse)) return mouse_;
    if (next()->is_key()) {
        count_stuck_read("the mouse");
        return mouse_;
    }
    for (const ScriptEvent* event = next(); event && !event->is_key(); event = next()) {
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

} // namespace pc::input
