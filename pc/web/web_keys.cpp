#include "pc/web/web_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "pc/screen.h"

namespace pc::web {
namespace {

constexpr KeyPress extended(std::uint8_t scan) { return {0, scan}; }

struct NamedKey {
    std::string_view name;
    KeyPress press;
};

// The same keys the window maps; the keypad's cursor block arrives under
// these names too while Num Lock is off.
constexpr std::array named_keys{
    NamedKey{"Enter", {13, 0}},       NamedKey{"Escape", {27, 0}},     NamedKey{"Tab", {9, 0}},
    NamedKey{"ArrowLeft", extended(75)}, NamedKey{"ArrowRight", extended(77)}, NamedKey{"ArrowUp", extended(72)},
    NamedKey{"ArrowDown", extended(80)}, NamedKey{"Home", extended(71)},       NamedKey{"End", extended(79)},
    NamedKey{"PageUp", extended(73)},    NamedKey{"PageDown", extended(81)},   NamedKey{"Insert", extended(82)},
    NamedKey{"Delete", extended(83)},
};

} // namespace

std::optional<KeyPress> pc_key_for(std::string_view key, bool ctrl, bool alt, bool meta)
{
    if (key == "Backspace" && !alt && !meta) return KeyPress{static_cast<std::uint8_t>(ctrl ? 127 : 8), 0};
    if (ctrl || alt || meta) return std::nullopt;
    // One ASCII character: what the key types, Shift already applied.
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (c >= 32 && c <= 126) return KeyPress{c, 0};
        return std::nullopt;
    }
    for (const NamedKey& named : named_keys)
        if (named.name == key) return named.press;
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = 0;
        for (const char c : key.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 10) return extended(static_cast<std::uint8_t>(58 + number));
    }
    return std::nullopt;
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
