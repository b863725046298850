/*
 * Queues key presses first in, first out, and folds button events into two bit masks that a read
 * combines.
 */
#include "pc/keyboard/event_queue.h"

namespace pc::keyboard {

void EventQueue::key(KeyPress press)
{
    keys_.push_back(press);
    ++taken_;
}

void EventQueue::button(int bit, bool down)
{
    if (down) {
        held_ |= bit;
        pressed_ |= bit;
    } else {
        held_ &= ~bit;
    }
    ++taken_;
}

std::optional<KeyPress> EventQueue::next_key()
{
    if (keys_.empty()) return std::nullopt;
    const KeyPress press = keys_.front();
    keys_.pop_front();
    return press;
}

int EventQueue::take_buttons()
{
    const int buttons = held_ | pressed_;
    // held_ stays, so a button still down is reported again; a finished left click gives 1, then
    // 0.
    pressed_ = 0;
    return buttons;
}

} // namespace pc::keyboard
