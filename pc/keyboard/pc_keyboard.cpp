#include "pc/keyboard/pc_keyboard.h"

#include <array>
#include <string_view>

namespace pc::keyboard {
namespace {

// One cell of the table: what a key gives with one modifier.
struct Gives {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    bool any = false;
};

constexpr Gives ch(int code) { return {static_cast<std::uint8_t>(code), 0, true}; }
constexpr Gives ext(int scan) { return {0, static_cast<std::uint8_t>(scan), true}; }
constexpr Gives none{};

struct Row {
    Key key;
    Gives plain, shifted, with_ctrl, with_alt;
};

constexpr Key k(char c) { return character_key(c); }

// The keys that type characters, but for the letters, which follow one rule.
// Ctrl gives a control code where ASCII has one on the key (Ctrl+2 is NUL,
// which the BIOS gives as the extended key 3); Alt gives the key's scan
// code, and on the top row the codes 120 to 131.
constexpr std::array character_rows{
    Row{k('1'), ch('1'), ch('!'), none, ext(120)},    Row{k('2'), ch('2'), ch('@'), ext(3), ext(121)},
    Row{k('3'), ch('3'), ch('#'), none, ext(122)},    Row{k('4'), ch('4'), ch('$'), none, ext(123)},
    Row{k('5'), ch('5'), ch('%'), none, ext(124)},    Row{k('6'), ch('6'), ch('^'), ch(30), ext(125)},
    Row{k('7'), ch('7'), ch('&'), none, ext(126)},    Row{k('8'), ch('8'), ch('*'), none, ext(127)},
    Row{k('9'), ch('9'), ch('('), none, ext(128)},    Row{k('0'), ch('0'), ch(')'), none, ext(129)},
    Row{k('-'), ch('-'), ch('_'), ch(31), ext(130)},  Row{k('='), ch('='), ch('+'), none, ext(131)},
    Row{k('['), ch('['), ch('{'), ch(27), ext(26)},   Row{k(']'), ch(']'), ch('}'), ch(29), ext(27)},
    Row{k(';'), ch(';'), ch(':'), none, ext(39)},     Row{k('\''), ch('\''), ch('"'), none, ext(40)},
    Row{k('`'), ch('`'), ch('~'), none, ext(41)},     Row{k('\\'), ch('\\'), ch('|'), ch(28), ext(43)},
    Row{k(','), ch(','), ch('<'), none, ext(51)},     Row{k('.'), ch('.'), ch('>'), none, ext(52)},
    Row{k('/'), ch('/'), ch('?'), none, ext(53)},     Row{k(' '), ch(' '), ch(' '), ch(' '), ch(' ')},
};

// The keys that type nothing, and the keypad's keys that do not follow Num
// Lock.  The grey cursor block gives the same codes with Shift as without.
constexpr std::array named_rows{
    Row{Key::enter, ch(13), ch(13), ch(10), ext(28)},
    Row{Key::escape, ch(27), ch(27), ch(27), ext(1)},
    Row{Key::backspace, ch(8), ch(8), ch(127), ext(14)},
    Row{Key::tab, ch(9), ext(15), ext(148), ext(165)},
    Row{Key::insert, ext(82), ext(82), ext(146), ext(162)},
    Row{Key::del, ext(83), ext(83), ext(147), ext(163)},
    Row{Key::home, ext(71), ext(71), ext(119), ext(151)},
    Row{Key::end, ext(79), ext(79), ext(117), ext(159)},
    Row{Key::page_up, ext(73), ext(73), ext(132), ext(153)},
    Row{Key::page_down, ext(81), ext(81), ext(118), ext(161)},
    Row{Key::up, ext(72), ext(72), ext(141), ext(152)},
    Row{Key::down, ext(80), ext(80), ext(145), ext(160)},
    Row{Key::left, ext(75), ext(75), ext(115), ext(155)},
    Row{Key::right, ext(77), ext(77), ext(116), ext(157)},
    Row{Key::f11, ext(133), ext(135), ext(137), ext(139)},
    Row{Key::f12, ext(134), ext(136), ext(138), ext(140)},
    Row{Key::kp_enter, ch(13), ch(13), ch(10), ext(166)},
    Row{Key::kp_plus, ch('+'), ch('+'), ext(144), ext(78)},
    Row{Key::kp_minus, ch('-'), ch('-'), ext(142), ext(74)},
    Row{Key::kp_times, ch('*'), ch('*'), ext(150), ext(55)},
    Row{Key::kp_divide, ch('/'), ch('/'), ext(149), ext(164)},
};

// The keypad's digits and point: their characters, or the cursor block
// with Num Lock off (Shift turns Num Lock over while held); with Ctrl the
// cursor block's Ctrl codes.  Alt with them composes a character by its
// number on a PC, which no door here does: nothing.
struct KeypadRow {
    char character;
    std::uint8_t cursor;
    std::uint8_t with_ctrl;
};
constexpr std::array<KeypadRow, 11> keypad_rows{{
    {'0', 82, 146}, {'1', 79, 117}, {'2', 80, 145}, {'3', 81, 118}, {'4', 75, 115}, {'5', 76, 143},
    {'6', 77, 116}, {'7', 71, 119}, {'8', 72, 141}, {'9', 73, 132}, {'.', 83, 147},
}};

std::optional<KeyPress> as_key(Gives gives)
{
    if (!gives.any) return std::nullopt;
    return KeyPress{gives.code, gives.scan};
}

std::optional<KeyPress> from_row(const Row& row, unsigned modifiers)
{
    if (modifiers & alt) return as_key(row.with_alt);
    if (modifiers & ctrl) return as_key(row.with_ctrl);
    if (modifiers & shift) return as_key(row.shifted);
    return as_key(row.plain);
}

// The letters' scan codes, row by row of the keyboard.
std::uint8_t letter_scan(char letter)
{
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::uint8_t first_scan[] = {16, 30, 44};
    for (int row = 0; row < 3; ++row) {
        const std::size_t at = rows[row].find(letter);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first_scan[row] + at);
    }
    return 0;
}

} // namespace

std::optional<KeyPress> pc_key(Key key, unsigned modifiers)
{
    if ((modifiers & ctrl) && (modifiers & alt)) return std::nullopt;
    const auto number = static_cast<int>(key);
    if (number >= 'a' && number <= 'z') {
        const auto letter = static_cast<char>(number);
        if (modifiers & alt) return KeyPress{0, letter_scan(letter)};
        if (modifiers & ctrl) return KeyPress{static_cast<std::uint8_t>(letter - 'a' + 1), 0};
        if (modifiers & shift) return KeyPress{static_cast<std::uint8_t>(letter - 'a' + 'A'), 0};
        return KeyPress{static_cast<std::uint8_t>(letter), 0};
    }
    if (key >= Key::f1 && key <= Key::f10) {
        const int n = number - static_cast<int>(Key::f1);
        const int first = modifiers & alt ? 104 : modifiers & ctrl ? 94 : modifiers & shift ? 84 : 59;
        return KeyPress{0, static_cast<std::uint8_t>(first + n)};
    }
    if (key >= Key::kp_0 && key <= Key::kp_point) {
        const KeypadRow& row = keypad_rows[static_cast<std::size_t>(number - static_cast<int>(Key::kp_0))];
        if (modifiers & alt) return std::nullopt;
        if (modifiers & ctrl) return KeyPress{0, row.with_ctrl};
        const bool digits = ((modifiers & num_lock) != 0) != ((modifiers & shift) != 0);
        if (digits) return KeyPress{static_cast<std::uint8_t>(row.character), 0};
        return KeyPress{0, row.cursor};
    }
    for (const Row& row : character_rows)
        if (row.key == key) return from_row(row, modifiers);
    for (const Row& row : named_rows)
        if (row.key == key) return from_row(row, modifiers);
    return std::nullopt;
}

std::optional<HostKey> key_typing(char c)
{
    if (c >= 'a' && c <= 'z') return HostKey{character_key(c), 0};
    if (c >= 'A' && c <= 'Z') return HostKey{character_key(static_cast<char>(c - 'A' + 'a')), shift};
    for (const Row& row : character_rows) {
        if (row.plain.code == static_cast<unsigned char>(c)) return HostKey{row.key, 0};
        if (row.shifted.code == static_cast<unsigned char>(c)) return HostKey{row.key, shift};
    }
    return std::nullopt;
}

std::optional<KeyPress> typed_character(std::uint32_t character)
{
    if (character >= 32 && character <= 126) return KeyPress{static_cast<std::uint8_t>(character), 0};
    return std::nullopt;
}

} // namespace pc::keyboard
