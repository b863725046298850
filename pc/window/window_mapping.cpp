#include "pc/window/window_mapping.h"

namespace pc::window {

namespace {

using keyboard::Key;

// The keys that type nothing, by their place.
std::optional<Key> named_key(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_RETURN2: return Key::enter;
    case SDL_SCANCODE_ESCAPE: return Key::escape;
    case SDL_SCANCODE_BACKSPACE: return Key::backspace;
    case SDL_SCANCODE_TAB: return Key::tab;
    case SDL_SCANCODE_INSERT: return Key::insert;
    case SDL_SCANCODE_DELETE: return Key::del;
    case SDL_SCANCODE_HOME: return Key::home;
    case SDL_SCANCODE_END: return Key::end;
    case SDL_SCANCODE_PAGEUP: return Key::page_up;
    case SDL_SCANCODE_PAGEDOWN: return Key::page_down;
    case SDL_SCANCODE_UP: return Key::up;
    case SDL_SCANCODE_DOWN: return Key::down;
    case SDL_SCANCODE_LEFT: return Key::left;
    case SDL_SCANCODE_RIGHT: return Key::right;
    case SDL_SCANCODE_F11: return Key::f11;
    case SDL_SCANCODE_F12: return Key::f12;
    case SDL_SCANCODE_KP_ENTER: return Key::kp_enter;
    case SDL_SCANCODE_KP_PLUS: return Key::kp_plus;
    case SDL_SCANCODE_KP_MINUS: return Key::kp_minus;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::kp_times;
    case SDL_SCANCODE_KP_DIVIDE: return Key::kp_divide;
    case SDL_SCANCODE_KP_0: return keyboard::keypad_digit(0);
    case SDL_SCANCODE_KP_PERIOD: return Key::kp_point;
    default: break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return keyboard::function_key(1 + (scancode - SDL_SCANCODE_F1));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return keyboard::keypad_digit(1 + (scancode - SDL_SCANCODE_KP_1));
    return std::nullopt;
}

// A character key: by its key code when that is a US keyboard's unshifted
// character, else by its place on a US keyboard.
std::optional<Key> character_key(const SDL_Keysym& key)
{
    if (key.sym >= 32 && key.sym <= 126) {
        const auto c = static_cast<char>(key.sym);
        if (auto typing = keyboard::key_typing(c); typing && typing->modifiers == 0) return typing->key;
    }
    const SDL_Scancode scancode = key.scancode;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return keyboard::character_key(static_cast<char>('a' + (scancode - SDL_SCANCODE_A)));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return keyboard::character_key("1234567890"[scancode - SDL_SCANCODE_1]);
    switch (scancode) {
    case SDL_SCANCODE_SPACE: return keyboard::character_key(' ');
    case SDL_SCANCODE_MINUS: return keyboard::character_key('-');
    case SDL_SCANCODE_EQUALS: return keyboard::character_key('=');
    case SDL_SCANCODE_LEFTBRACKET: return keyboard::character_key('[');
    case SDL_SCANCODE_RIGHTBRACKET: return keyboard::character_key(']');
    case SDL_SCANCODE_BACKSLASH: return keyboard::character_key('\\');
    case SDL_SCANCODE_SEMICOLON: return keyboard::character_key(';');
    case SDL_SCANCODE_APOSTROPHE: return keyboard::character_key('\'');
    case SDL_SCANCODE_GRAVE: return keyboard::character_key('`');
    case SDL_SCANCODE_COMMA: return keyboard::character_key(',');
    case SDL_SCANCODE_PERIOD: return keyboard::character_key('.');
    case SDL_SCANCODE_SLASH: return keyboard::character_key('/');
    default: return std::nullopt;
    }
}

} // namespace

std::optional<keyboard::HostKey> host_key_for(const SDL_Keysym& key)
{
    unsigned modifiers = 0;
    if (key.mod & KMOD_SHIFT) modifiers |= keyboard::shift;
    if (key.mod & KMOD_CTRL) modifiers |= keyboard::ctrl;
    if (key.mod & KMOD_ALT) modifiers |= keyboard::alt;
    if (key.mod & KMOD_NUM) modifiers |= keyboard::num_lock;
    // The keys that type nothing go by their place: their key codes follow
    // the layout's idea of Num Lock on the keypad, the scan codes do not.
    if (auto named = named_key(key.scancode)) return keyboard::HostKey{*named, modifiers};
    const auto character = character_key(key);
    if (!character) return std::nullopt;
    // Plain, with Shift, or with AltGr (Ctrl with Alt on many systems) the
    // layout types the character, which comes as text.
    const bool alt_gr = (key.mod & KMOD_MODE) || ((modifiers & keyboard::ctrl) && (modifiers & keyboard::alt));
    if (alt_gr || !(modifiers & (keyboard::ctrl | keyboard::alt))) return std::nullopt;
    return keyboard::HostKey{*character, modifiers};
}

bool is_fullscreen_toggle(const SDL_Keysym& key)
{
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
}

} // namespace pc::window
