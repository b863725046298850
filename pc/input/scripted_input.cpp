#include "pc/input/scripted_input.h"

#include <string>
#include <utility>

namespace pc::input {

namespace {
constexpr KeyPress esc_key{27, 0};
}

ScriptedInput::ScriptedInput(std::vector<ScriptEvent> events, std::FILE* errors)
    : events_(std::move(events)), errors_(errors)
{
}

const ScriptEvent* ScriptedInput::next() const
{
    return next_ < events_.size() ? &events_[next_] : nullptr;
}

void ScriptedInput::end(const char* message)
{
    std::fputs(message, errors_);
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
    ++next_;
    stuck_reads_ = 0;
}

// A read that found the script waiting at a line for the other device.
void ScriptedInput::count_stuck_read(const char* waited_for)
{
    if (++stuck_reads_ < stuck_read_limit) return;
    const std::string message = "input script stuck at line " + std::to_string(next()->line) +
                                ": the program waits for " + waited_for + "\n";
    end(message.c_str());
}

std::optional<KeyPress> ScriptedInput::poll_key()
{
    if (check_end()) return esc_key;
    if (next()->is_key()) {
        const KeyPress key = next()->key;
        advance();
        return key;
    }
    count_stuck_read("a key");
    if (ended_) return esc_key;
    return std::nullopt;
}

MouseState ScriptedInput::read_mouse()
{
    if (check_end()) return mouse_;
    if (next()->is_key()) {
        count_stuck_read("the mouse");
        return mouse_;
    }
    for (const ScriptEvent* event = next(); event && !event->is_key(); event = next()) {
        advance();
        if (event->kind == ScriptEvent::Kind::move) {
            mouse_.x = event->x;
            mouse_.y = event->y;
            continue;
        }
        if (event->kind == ScriptEvent::Kind::press)
            mouse_.buttons |= event->button;
        else
            mouse_.buttons &= ~event->button;
        break;
    }
    return mouse_;
}

} // namespace pc::input
