#include "pc/web/web_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "pc/keyboard/pc_keyboard.h"
#include "pc/screen.h"

namespace pc::web {
namespace {

using keyboard::Key;

struct NamedKey {
    std::string_view name;
    Key key;
};

// The keys that type nothing, by the names both KeyboardEvent.key and
// KeyboardEvent.code give them, and the keypad and punctuation by code.
constexpr std::array named_keys{
    NamedKey{"Enter", Key::enter},         NamedKey{"Escape", Key::escape},     NamedKey{"Backspace", Key::backspace},
    NamedKey{"Tab", Key::tab},             NamedKey{"Insert", Key::insert},     NamedKey{"Delete", Key::del},
    NamedKey{"Home", Key::home},           NamedKey{"End", Key::end},           NamedKey{"PageUp", Key::page_up},
    NamedKey{"PageDown", Key::page_down},  NamedKey{"ArrowUp", Key::up},        NamedKey{"ArrowDown", Key::down},
    NamedKey{"ArrowLeft", Key::left},      NamedKey{"ArrowRight", Key::right},  NamedKey{"NumpadEnter", Key::kp_enter},
    NamedKey{"NumpadAdd", Key::kp_plus},   NamedKey{"NumpadSubtract", Key::kp_minus},
    NamedKey{"NumpadMultiply", Key::kp_times}, NamedKey{"NumpadDivide", Key::kp_divide},
    NamedKey{"NumpadDecimal", Key::kp_point},
    NamedKey{"Space", keyboard::character_key(' ')},    NamedKey{"Minus", keyboard::character_key('-')},
    NamedKey{"Equal", keyboard::character_key('=')},    NamedKey{"BracketLeft", keyboard::character_key('[')},
    NamedKey{"BracketRight", keyboard::character_key(']')}, NamedKey{"Backslash", keyboard::character_key('\\')},
    NamedKey{"Semicolon", keyboard::character_key(';')}, NamedKey{"Quote", keyboard::character_key('\'')},
    NamedKey{"Backquote", keyboard::character_key('`')}, NamedKey{"Comma", keyboard::character_key(',')},
    NamedKey{"Period", keyboard::character_key('.')},   NamedKey{"Slash", keyboard::character_key('/')},
};

// "F1" to "F12", "Digit7", "Numpad7": the number after the prefix.
std::optional<int> numbered(std::string_view name, std::string_view prefix, int low, int high)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 2 || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    int number = 0;
    for (const char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) return std::nullopt;
    return number;
}

// The key at a place (KeyboardEvent.code), or by its name where the code
// says nothing (older browsers, synthetic events).
std::optional<Key> key_at(std::string_view name)
{
    for (const NamedKey& named : named_keys)
        if (named.name == name) return named.key;
    if (name.size() == 4 && name.substr(0, 3) == "Key" && name[3] >= 'A' && name[3] <= 'Z')
        return keyboard::character_key(static_cast<char>(name[3] - 'A' + 'a'));
    if (auto digit = numbered(name, "Digit", 0, 9)) return keyboard::character_key(static_cast<char>('0' + *digit));
    if (auto digit = numbered(name, "Numpad", 0, 9)) return keyboard::keypad_digit(*digit);
    if (auto number = numbered(name, "F", 1, 12)) return keyboard::function_key(*number);
    return std::nullopt;
}

bool is_keypad_digit(Key key) { return (key >= keyboard::keypad_digit(0) && key <= Key::kp_point); }

} // namespace

std::optional<KeyPress> pc_key_for(const PageKey& key)
{
    if (key.meta) return std::nullopt;
    const bool one_character = key.key.size() == 1;
    unsigned modifiers = (key.shift ? keyboard::shift : 0) | (key.ctrl ? keyboard::ctrl : 0) |
                         (key.alt ? keyboard::alt : 0);
    std::optional<Key> place = key_at(key.code);
    if (place && is_keypad_digit(*place)) {
        // The page has applied Num Lock and Shift already: a digit or the
        // point, or else the name of a cursor key.
        modifiers &= ~keyboard::shift;
        if (one_character) modifiers |= keyboard::num_lock;
        return keyboard::pc_key(*place, modifiers);
    }
    if (key.ctrl == key.alt) {
        // What the layout typed, plain, with Shift or with AltGr, or a key
        // that types nothing, by its name: a character the layout gives
        // the key is no reason to take it for the US one at its place.
        if (one_character) return keyboard::typed_character(static_cast<unsigned char>(key.key[0]));
        const auto named = key_at(key.key);
        if (!named) return std::nullopt;
        return keyboard::pc_key(*named, modifiers);
    }
    if (!place) place = key_at(key.key);
    if (!place && one_character) {
        // No place given: the US key that types the character.
        if (auto typing = keyboard::key_typing(key.key[0])) {
            place = typing->key;
            modifiers |= typing->modifiers;
        }
    }
    if (!place) return std::nullopt;
    return keyboard::pc_key(*place, modifiers);
}

int pc_button_for(int dom_button)
{
    switch (dom_button) {
    case 0: return left_button;
    case 1: return middle_button;
    case 2: return right_button;
    default: return 0;
    }
}

} // namespace pc::web
