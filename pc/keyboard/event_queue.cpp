#include "pc/web/web_events.h"

namespace pc::web {

void WebEvents::key(KeyPress press)
{
    keys_.push_back(press);
    ++taken_;
}

void WebEvents::move(MouseState at)
{
    position_ = {at.x, at.y, 0};
    ++taken_;
}

void WebEvents::button(int bit, bool down)
{
    if (down) {
        held_ |= bit;
        pressed_ |= bit;
    } else {
        held_ &= ~bit;
    }
    ++taken_;
}

std::optional<KeyPress> WebEvents::next_key()
{
    if (keys_.empty()) return std::nullopt;
    const KeyPress press = keys_.front();
    keys_.pop_front();
    return press;
}

int WebEvents::take_buttons()
{
    const int buttons = held_ | pressed_;
    pressed_ = 0;
    return buttons;
}

} // namespace pc::web
