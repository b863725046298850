#include "pc/window/window_events.h"

#include "pc/window/window_mapping.h"

namespace pc::window {

void WindowEvents::take(const SDL_Event& event)
{
    ++taken_;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (is_fullscreen_toggle(event.key.keysym)) {
            if (!event.key.repeat) fullscreen_toggle_ = true;
        } else if (auto key = pc_key_for(event.key.keysym)) {
            keys_.push_back(*key);
        }
        break;
    case SDL_TEXTINPUT:
        for (const KeyPress key : pc_keys_for_text(event.text.text)) keys_.push_back(key);
        break;
    case SDL_MOUSEMOTION:
        pointer_ = WindowPoint{event.motion.x, event.motion.y};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        pointer_ = WindowPoint{event.button.x, event.button.y};
        press_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_QUIT:
        keys_.push_back(escape_key);
        close_requested_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            keys_.push_back(escape_key);
            close_requested_ = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: redraw_ = true; break;
        default: break;
        }
        break;
    default: break;
    }
}

void WindowEvents::press_button(std::uint8_t sdl_button, bool down)
{
    int bit = 0;
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: bit = left_button; break;
    case SDL_BUTTON_RIGHT: bit = right_button; break;
    case SDL_BUTTON_MIDDLE: bit = middle_button; break;
    default: return;
    }
    if (down) {
        buttons_ |= bit;
        pressed_ |= bit;
    } else {
        buttons_ &= ~bit;
    }
}

std::optional<KeyPress> WindowEvents::next_key()
{
    if (keys_.empty()) return std::nullopt;
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

int WindowEvents::take_buttons()
{
    const int seen = buttons_ | pressed_;
    pressed_ = 0;
    return seen;
}

void WindowEvents::start_picture()
{
    keys_.clear();
    close_requested_ = false;
}

} // namespace pc::window
