/*
 * Sorts SDL events into state that a program polls: keys and buttons go to queue_, while the
 * pointer position and the requests stay in members. A key press settles whether the text event
 * after it is typed or dropped, so events must be taken in the order SDL delivers them.
 */
#include "pc/window/window_events.h"

#include "pc/window/window_mapping.h"

namespace pc::window {

void WindowEvents::take(const SDL_Event& event)
{
    ++taken_;
    switch (event.type) {
    case SDL_KEYDOWN:
        press_key(event.key.keysym, event.key.repeat != 0);
        break;
    case SDL_TEXTINPUT:
        type_text(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        pointer_ = WindowPoint{event.motion.x, event.motion.y};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A click carries its own position, so the pointer is known even when no motion came
        // first.
        pointer_ = WindowPoint{event.button.x, event.button.y};
        press_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_QUIT:
        queue_.key(escape_key);
        close_requested_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            queue_.key(escape_key);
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

// A key either answers for itself through the PC's table, and any text it
// brings is dropped, or leaves its character to the text that follows it,
// so that no key is typed twice.
void WindowEvents::press_key(const SDL_Keysym& key, bool repeat)
{
    // Cleared for each key, since a dropped key may bring no text and the flag would then swallow
    // the next key's character.
    drop_text_ = false;
    // Tested before host_key_for, which would turn Alt+Enter into an Enter key press.
    if (is_fullscreen_toggle(key)) {
        if (!repeat) fullscreen_toggle_ = true;
        drop_text_ = true;
        return;
    }
    if (key.scancode == SDL_SCANCODE_PRINTSCREEN) {
        if (!repeat) print_screen_ = true;
        drop_text_ = true;
        return;
    }
    const auto host = host_key_for(key);
    if (!host) return;
    // Set even when pc_key gives nothing, so such a key types nothing at all.
    drop_text_ = true;
    if (auto press = keyboard::pc_key(*host)) queue_.key(*press);
}

// Typed text as PC keys: the printable ASCII characters, others dropped.
void WindowEvents::type_text(const char* utf8)
{
    // The flag is spent on one text event.
    if (std::exchange(drop_text_, false)) return;
    for (const char* c = utf8; *c; ++c)
        if (auto press = keyboard::typed_character(static_cast<unsigned char>(*c))) queue_.key(*press);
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
    queue_.button(bit, down);
}

void WindowEvents::start_picture()
{
    // This also discards an Escape queued by a close request.
    queue_.drop_keys();
    close_requested_ = false;
}

} // namespace pc::window
