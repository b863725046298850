#include "pc/window/window_mapping.h"

#include <algorithm>

#include "pc/screen.h"

namespace pc::window {

namespace {

constexpr KeyPress extended(std::uint8_t scan) { return {0, scan}; }

// The keypad's cursor block, which it is while Num Lock is off.
std::optional<KeyPress> keypad_cursor_key(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_KP_7: return extended(71);
    case SDL_SCANCODE_KP_8: return extended(72);
    case SDL_SCANCODE_KP_9: return extended(73);
    case SDL_SCANCODE_KP_4: return extended(75);
    case SDL_SCANCODE_KP_6: return extended(77);
    case SDL_SCANCODE_KP_1: return extended(79);
    case SDL_SCANCODE_KP_2: return extended(80);
    case SDL_SCANCODE_KP_3: return extended(81);
    case SDL_SCANCODE_KP_0: return extended(82);
    case SDL_SCANCODE_KP_PERIOD: return extended(83);
    default: return std::nullopt;
    }
}

bool is_keypad_digit_or_point(SDL_Scancode scancode)
{
    return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) || scancode == SDL_SCANCODE_KP_PERIOD;
}

} // namespace

std::optional<KeyPress> pc_key_for(const SDL_Keysym& key)
{
    // The keypad goes by position: its key codes follow the layout's idea of
    // Num Lock, the scan codes do not.
    if (is_keypad_digit_or_point(key.scancode)) {
        if (key.mod & KMOD_NUM) return std::nullopt; // comes as text
        return keypad_cursor_key(key.scancode);
    }
    if (is_fullscreen_toggle(key)) return std::nullopt;
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyPress{13, 0};
    case SDLK_ESCAPE: return KeyPress{27, 0};
    case SDLK_BACKSPACE: return KeyPress{static_cast<std::uint8_t>(key.mod & KMOD_CTRL ? 127 : 8), 0};
    case SDLK_TAB: return KeyPress{9, 0};
    case SDLK_LEFT: return extended(75);
    case SDLK_RIGHT: return extended(77);
    case SDLK_UP: return extended(72);
    case SDLK_DOWN: return extended(80);
    case SDLK_HOME: return extended(71);
    case SDLK_END: return extended(79);
    case SDLK_PAGEUP: return extended(73);
    case SDLK_PAGEDOWN: return extended(81);
    case SDLK_INSERT: return extended(82);
    case SDLK_DELETE: return extended(83);
    default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) return extended(static_cast<std::uint8_t>(59 + (key.sym - SDLK_F1)));
    // Ctrl with a letter is a control code, 1 to 26, and Ctrl with [ \ ] is
    // 27 to 29, as on the PC's keyboard; no text comes for them.  Ctrl with
    // Alt (AltGr on many layouts) types text instead.
    if ((key.mod & KMOD_CTRL) && !(key.mod & (KMOD_ALT | KMOD_GUI))) {
        if (key.sym >= SDLK_a && key.sym <= SDLK_z) return KeyPress{static_cast<std::uint8_t>(key.sym - SDLK_a + 1), 0};
        if (key.sym == SDLK_LEFTBRACKET) return KeyPress{27, 0};
        if (key.sym == SDLK_BACKSLASH) return KeyPress{28, 0};
        if (key.sym == SDLK_RIGHTBRACKET) return KeyPress{29, 0};
    }
    return std::nullopt;
}

std::vector<KeyPress> pc_keys_for_text(std::string_view utf8)
{
    std::vector<KeyPress> keys;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) keys.push_back({byte, 0});
    }
    return keys;
}

bool is_fullscreen_toggle(const SDL_Keysym& key)
{
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
}

} // namespace pc::window
