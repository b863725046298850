#include "pc/keyboard/terminal_keys.h"

#include <string_view>
#include <vector>

namespace pc::input {
namespace {

constexpr std::uint8_t esc = 27;
// Longer sequences are garbage; keeping their start is enough to reject them.
constexpr std::size_t max_parameters = 32;

// Scan codes of the extended keys.
constexpr std::uint8_t scan_f1 = 59, scan_f5 = 63, scan_f6 = 64, scan_f11 = 133, scan_f12 = 134;
constexpr std::uint8_t scan_home = 71, scan_up = 72, scan_page_up = 73, scan_left = 75, scan_right = 77;
constexpr std::uint8_t scan_end = 79, scan_down = 80, scan_page_down = 81, scan_insert = 82, scan_delete = 83;
constexpr std::uint8_t scan_back_tab = 15;

bool in_range(std::uint8_t byte, int low, int high) { return byte >= low && byte <= high; }

// "1;5" as {1, 5}; an empty field is 0.  Nothing when a byte other than a
// digit or ';' is there (private markers such as '?', intermediates).
std::optional<std::vector<int>> numbers(std::string_view text)
{
    std::vector<int> values{0};
    for (char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (values.back() < 100'000) values.back() = values.back() * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return values;
}

// The key of a final byte shared by CSI and SS3 forms (ESC [ A, ESC O A).
std::optional<std::uint8_t> letter_key(std::uint8_t final_byte)
{
    switch (final_byte) {
    case 'A': return scan_up;
    case 'B': return scan_down;
    case 'C': return scan_right;
    case 'D': return scan_left;
    case 'H': return scan_home;
    case 'F': return scan_end;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<std::uint8_t>(scan_f1 + (final_byte - 'P'));
    case 'Z': return scan_back_tab;
    default: return std::nullopt;
    }
}

// ESC [ n ~ keys: the VT220 editing keys and the function keys, with the
// rxvt and Linux console variants of Home, End and F1..F5.
std::optional<std::uint8_t> tilde_key(int number)
{
    switch (number) {
    case 1: case 7: return scan_home;
    case 2: return scan_insert;
    case 3: return scan_delete;
    case 4: case 8: return scan_end;
    case 5: return scan_page_up;
    case 6: return scan_page_down;
    case 11: case 12: case 13: case 14: case 15: return static_cast<std::uint8_t>(scan_f1 + (number - 11));
    case 17: case 18: case 19: case 20: case 21: return static_cast<std::uint8_t>(scan_f6 + (number - 17));
    case 23: return scan_f11;
    case 24: return scan_f12;
    default: return std::nullopt;
    }
}

// Alt with a key gives code 0 and a scan code on the PC: the scan code of
// the key's position on the keyboard (Alt+X is 45), or for the digits and
// the two keys beside them the codes 120 to 131.  Other Alt keys give
// nothing.
std::optional<std::uint8_t> alt_key(std::uint8_t byte)
{
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::uint8_t first_scan[] = {16, 30, 44};
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
    for (int row = 0; row < 3; ++row) {
        const std::size_t at = rows[row].find(static_cast<char>(byte));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first_scan[row] + at);
    }
    static constexpr std::string_view digit_row = "1234567890-=";
    const std::size_t at = digit_row.find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(120 + at);
    return std::nullopt;
}

} // namespace

void TerminalKeyDecoder::feed(std::uint8_t byte)
{
    switch (state_) {
    case State::ground:
        ground(byte);
        return;
    case State::escape:
        if (byte == '[' || byte == 'O') {
            state_ = byte == '[' ? State::csi : State::ss3;
            parameters_.clear();
            return;
        }
        // A byte that follows Esc before the timeout was sent with it: the
        // terminal's form of Alt+key.  Alt before a sequence (ESC ESC [ A)
        // is dropped, as other modifiers are.
        if (byte == esc) return;
        state_ = State::ground;
        if (auto scan = alt_key(byte)) extended(*scan);
        return;
    case State::csi:
    case State::ss3:
        if (state_ == State::csi && byte == '[' && parameters_.empty()) {
            state_ = State::linux_function;
        } else if (in_range(byte, 0x20, 0x3f)) {
            if (parameters_.size() < max_parameters) parameters_ += static_cast<char>(byte);
        } else if (in_range(byte, 0x40, 0x7e)) {
            const bool csi = state_ == State::csi;
            state_ = State::ground;
            csi ? finish_csi(byte) : finish_ss3(byte);
        } else {
            // A control byte cuts the sequence short; the byte itself counts.
            state_ = State::ground;
            ground(byte);
        }
        return;
    case State::linux_function:
        state_ = State::ground;
        if (in_range(byte, 'A', 'E')) extended(static_cast<std::uint8_t>(scan_f1 + (byte - 'A')));
        return;
    case State::skip:
        if (--skip_ == 0) state_ = State::ground;
        return;
    }
}

void TerminalKeyDecoder::ground(std::uint8_t byte)
{
    switch (byte) {
    case esc: state_ = State::escape; return;
    case '\r': case '\n': keys_.push_back(KeyPress{13, 0}); return;
    case 127: case 8: keys_.push_back(KeyPress{8, 0}); return;
    case 0: extended(3); return; // Ctrl+@, as the BIOS gives it
    default: keys_.push_back(KeyPress{byte, 0}); return;
    }
}

void TerminalKeyDecoder::finish_csi(std::uint8_t final_byte)
{
    if (!parameters_.empty() && parameters_.front() == '<') {
        finish_mouse(final_byte);
        return;
    }
    if (parameters_.empty() && final_byte == 'M') {
        // An old-style mouse report: three raw bytes follow.
        state_ = State::skip;
        skip_ = 3;
        return;
    }
    // Modifiers come as further parameters (ESC [ 1 ; 5 D) and are dropped.
    const auto values = numbers(parameters_);
    if (!values) return;
    const auto scan = final_byte == '~' ? tilde_key(values->front()) : letter_key(final_byte);
    if (scan) extended(*scan);
}

void TerminalKeyDecoder::finish_ss3(std::uint8_t final_byte)
{
    if (!numbers(parameters_)) return;
    if (auto scan = letter_key(final_byte)) {
        extended(*scan);
    } else if (final_byte == 'M') {
        keys_.push_back(KeyPress{13, 0}); // keypad Enter
    } else if (in_range(final_byte, 'j', 'y')) {
        // The keypad in application mode: ESC O p is 0, ESC O j is '*'.
        keys_.push_back(KeyPress{static_cast<std::uint8_t>(final_byte - 0x40), 0});
    }
}

// ESC [ < b ; x ; y M on a press or motion, m on a release.
void TerminalKeyDecoder::finish_mouse(std::uint8_t final_byte)
{
    const auto values = numbers(std::string_view(parameters_).substr(1));
    if (!values || values->size() != 3 || (final_byte != 'M' && final_byte != 'm')) return;
    const int code = (*values)[0];
    if (code & 64) return; // the wheel
    static constexpr int bits[] = {left_button, middle_button, right_button, 0};
    const int bit = bits[code & 3];
    if (final_byte == 'm')
        mouse_buttons_ &= ~bit;
    else if ((code & 32) && bit == 0)
        mouse_buttons_ = 0; // motion with nothing held
    else
        mouse_buttons_ |= bit;
    auto cell = [](int n) { return n > 0 ? n - 1 : 0; };
    mice_.push_back(TerminalMouse{cell((*values)[1]), cell((*values)[2]), mouse_buttons_});
}

void TerminalKeyDecoder::flush()
{
    if (state_ == State::escape) keys_.push_back(KeyPress{esc, 0});
    state_ = State::ground;
    parameters_.clear();
    skip_ = 0;
}

std::optional<KeyPress> TerminalKeyDecoder::take_key()
{
    if (keys_.empty()) return std::nullopt;
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<TerminalMouse> TerminalKeyDecoder::take_mouse()
{
    if (mice_.empty()) return std::nullopt;
    const TerminalMouse mouse = mice_.front();
    mice_.pop_front();
    return mouse;
}

} // namespace pc::input
