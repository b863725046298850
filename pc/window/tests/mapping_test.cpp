// The window's keys and geometry as the PC sees them.
#include <gtest/gtest.h>

#include "pc/screen.h"
#include "pc/window/window_mapping.h"

namespace {

using namespace pc::window;
using pc::KeyPress;

// Builds the key event that a table row hands to pc_key_for. With no scan code given, one is taken
// out of the key code: SDLK_LEFT is 0x40000050, which loses its mask bit and leaves 0x50,
// SDL_SCANCODE_LEFT. Character keys such as SDLK_a have no mask bit and stay SDL_SCANCODE_UNKNOWN,
// so their rows are decided by key code alone. A scan code that is passed in is kept, which lets a
// row give a key code and a position that disagree.
SDL_Keysym keysym(SDL_Keycode sym, Uint16 mod = KMOD_NONE, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN)
{
    SDL_Keysym key{};
    key.sym = sym;
    key.mod = mod;
    // Keys without a character carry their scan code in their key code.
    if (scancode == SDL_SCANCODE_UNKNOWN && (sym & SDLK_SCANCODE_MASK))
        scancode = static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK);
    key.scancode = scancode;
    return key;
}

// An expected KeyPress holds either a character and 0, or 0 and a scan code. The keys F1 to F10
// count up from 59, so F5 is 59 + 4 = 63.
TEST(PcKeyFor, KeysThatDoNotComeAsText)
{
    struct Case {
        const char* name;
        SDL_Keysym key;
        // Empty when pc_key_for must give no key, either because the character comes as text or
        // because the key has no meaning here, as with Shift alone.
        std::optional<KeyPress> pc;
    };
    // Ctrl with a letter gives the letter's place in the alphabet, so h is 8 and z is 26, with
    // Shift making no difference. The brackets follow the same ASCII rule: '[' is 0x5b, and its
    // low five bits are 27. Ctrl together with the right Alt is AltGr, which types characters, so
    // that row expects nothing.
    const Case cases[] = {
        {"enter", keysym(SDLK_RETURN), KeyPress{13, 0}},
        {"keypad enter", keysym(SDLK_KP_ENTER), KeyPress{13, 0}},
        {"escape", keysym(SDLK_ESCAPE), KeyPress{27, 0}},
        {"backspace", keysym(SDLK_BACKSPACE), KeyPress{8, 0}},
        {"ctrl+backspace", keysym(SDLK_BACKSPACE, KMOD_LCTRL), KeyPress{127, 0}},
        {"tab", keysym(SDLK_TAB), KeyPress{9, 0}},
        {"left", keysym(SDLK_LEFT), KeyPress{0, 75}},
        {"right", keysym(SDLK_RIGHT), KeyPress{0, 77}},
        {"up", keysym(SDLK_UP), KeyPress{0, 72}},
        {"down", keysym(SDLK_DOWN), KeyPress{0, 80}},
        {"home", keysym(SDLK_HOME), KeyPress{0, 71}},
        {"end", keysym(SDLK_END), KeyPress{0, 79}},
        {"page up", keysym(SDLK_PAGEUP), KeyPress{0, 73}},
        {"page down", keysym(SDLK_PAGEDOWN), KeyPress{0, 81}},
        {"insert", keysym(SDLK_INSERT), KeyPress{0, 82}},
        {"delete", keysym(SDLK_DELETE), KeyPress{0, 83}},
        {"shifted left", keysym(SDLK_LEFT, KMOD_LSHIFT), KeyPress{0, 75}},
        {"f1", keysym(SDLK_F1), KeyPress{0, 59}},
        {"f5", keysym(SDLK_F5), KeyPress{0, 63}},
        {"f10", keysym(SDLK_F10), KeyPress{0, 68}},
        {"f11", keysym(SDLK_F11), std::nullopt},
        {"letter", keysym(SDLK_a), std::nullopt},
        {"space", keysym(SDLK_SPACE), std::nullopt},
        {"shift alone", keysym(SDLK_LSHIFT), std::nullopt},
        {"alt+enter", keysym(SDLK_RETURN, KMOD_LALT), std::nullopt},
        {"ctrl+a", keysym(SDLK_a, KMOD_LCTRL), KeyPress{1, 0}},
        {"ctrl+h", keysym(SDLK_h, KMOD_RCTRL), KeyPress{8, 0}},
        {"ctrl+m", keysym(SDLK_m, KMOD_LCTRL), KeyPress{13, 0}},
        {"ctrl+shift+z", keysym(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT), KeyPress{26, 0}},
        {"ctrl+[", keysym(SDLK_LEFTBRACKET, KMOD_LCTRL), KeyPress{27, 0}},
        {"ctrl+]", keysym(SDLK_RIGHTBRACKET, KMOD_LCTRL), KeyPress{29, 0}},
        {"altgr+q", keysym(SDLK_q, KMOD_LCTRL | KMOD_RALT), std::nullopt},
        {"ctrl+1", keysym(SDLK_1, KMOD_LCTRL), std::nullopt},
        // The keypad without Num Lock is the cursor block.
        {"kp 4", keysym(SDLK_KP_4), KeyPress{0, 75}},
        {"kp 6", keysym(SDLK_KP_6), KeyPress{0, 77}},
        {"kp 8", keysym(SDLK_KP_8), KeyPress{0, 72}},
        {"kp 2", keysym(SDLK_KP_2), KeyPress{0, 80}},
        {"kp 7", keysym(SDLK_KP_7), KeyPress{0, 71}},
        {"kp 1", keysym(SDLK_KP_1), KeyPress{0, 79}},
        {"kp 9", keysym(SDLK_KP_9), KeyPress{0, 73}},
        {"kp 3", keysym(SDLK_KP_3), KeyPress{0, 81}},
        {"kp 0", keysym(SDLK_KP_0), KeyPress{0, 82}},
        {"kp period", keysym(SDLK_KP_PERIOD), KeyPress{0, 83}},
        // Whatever key code the layout gives, the position decides.
        {"kp 4 as left", keysym(SDLK_LEFT, KMOD_NONE, SDL_SCANCODE_KP_4), KeyPress{0, 75}},
        {"kp 5", keysym(SDLK_KP_5), std::nullopt},
        // With Num Lock its digits come as text.
        {"kp 4 num lock", keysym(SDLK_KP_4, KMOD_NUM), std::nullopt},
        {"kp period num lock", keysym(SDLK_KP_PERIOD, KMOD_NUM), std::nullopt},
        {"kp enter num lock", keysym(SDLK_KP_ENTER, KMOD_NUM), KeyPress{13, 0}},
        {"left num lock", keysym(SDLK_LEFT, KMOD_NUM), KeyPress{0, 75}},
    };
    for (const Case& c : cases) EXPECT_EQ(pc_key_for(c.key), c.pc) << c.name;
}

// Text arrives as UTF-8, and each printable ASCII character becomes one key with scan code 0. DEL
// and tab are ASCII but not printable, so they give nothing; the tab key is pc_key_for's, as 9.
TEST(PcKeysForText, PrintableAsciiOnly)
{
    struct Case {
        const char* text;
        std::vector<KeyPress> keys;
    };
    // The three bytes of the euro sign must vanish together while the x and y around them stay, so
    // skipping a character may not swallow its neighbour.
    const Case cases[] = {
        {"a", {{'a', 0}}},
        {"c:\\ ~", {{'c', 0}, {':', 0}, {'\\', 0}, {' ', 0}, {'~', 0}}},
        {"\xc3\xa9", {}},                         // é
        {"x\xe2\x82\xacy", {{'x', 0}, {'y', 0}}}, // x€y
        {"\x7f\t", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(pc_keys_for_text(c.text), c.keys) << c.text;
}

} // namespace
