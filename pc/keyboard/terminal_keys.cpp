#include "pc/keyboard/terminal_keys.h"

#include <string_view>
#include <utility>
#include <vector>

namespace pc::keyboard {
namespace {

constexpr std::uint8_t esc = 27;
// Longer sequences are garbage; keeping their start is enough to reject them.
constexpr std::size_t max_parameters = 32;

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

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4 (and Meta 8,
// taken as nothing more).
unsigned xterm_modifiers(int parameter)
{
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    return (bits & 1 ? shift : 0) | (bits & 2 ? alt : 0) | (bits & 4 ? ctrl : 0);
}

// The key of a final byte shared by CSI and SS3 forms (ESC [ A, ESC O A).
std::optional<HostKey> letter_key(std::uint8_t final_byte)
{
    switch (final_byte) {
    case 'A': return HostKey{Key::up};
    case 'B': return HostKey{Key::down};
    case 'C': return HostKey{Key::right};
    case 'D': return HostKey{Key::left};
    case 'H': return HostKey{Key::home};
    case 'F': return HostKey{Key::end};
    case 'P': case 'Q': case 'R': case 'S': return HostKey{function_key(1 + (final_byte - 'P'))};
    case 'Z': return HostKey{Key::tab, shift};
    default: return std::nullopt;
    }
}

// ESC [ n ~ keys: the VT220 editing keys and the function keys, with the
// rxvt and Linux console variants of Home, End and F1..F5, and F13 to F20,
// which those two send for Shift with F3 to F10.
std::optional<HostKey> tilde_key(int number)
{
    switch (number) {
    case 1: case 7: return HostKey{Key::home};
    case 2: return HostKey{Key::insert};
    case 3: return HostKey{Key::del};
    case 4: case 8: return HostKey{Key::end};
    case 5: return HostKey{Key::page_up};
    case 6: return HostKey{Key::page_down};
    case 11: case 12: case 13: case 14: case 15: return HostKey{function_key(1 + (number - 11))};
    case 17: case 18: case 19: case 20: case 21: return HostKey{function_key(6 + (number - 17))};
    case 23: return HostKey{Key::f11};
    case 24: return HostKey{Key::f12};
    case 25: case 26: return HostKey{function_key(3 + (number - 25)), shift};
    case 28: case 29: return HostKey{function_key(5 + (number - 28)), shift};
    case 31: case 32: case 33: case 34: return HostKey{function_key(7 + (number - 31)), shift};
    default: return std::nullopt;
    }
}

// The keypad in application mode: ESC O p is 0 .. ESC O y is 9, then
// ESC O M Enter and the operators.
std::optional<HostKey> keypad_key(std::uint8_t final_byte)
{
    if (in_range(final_byte, 'p', 'y')) return HostKey{keypad_digit(final_byte - 'p'), num_lock};
    switch (final_byte) {
    case 'n': return HostKey{Key::kp_point, num_lock};
    case 'M': return HostKey{Key::kp_enter};
    case 'k': return HostKey{Key::kp_plus};
    case 'm': return HostKey{Key::kp_minus};
    case 'j': return HostKey{Key::kp_times};
    case 'o': return HostKey{Key::kp_divide};
    case 'l': return key_typing(',');
    case 'X': return key_typing('=');
    default: return std::nullopt;
    }
}

// A byte as the key that sends it: printable ASCII as the US keyboard
// types it, the control codes as the keys that send them.
std::optional<HostKey> byte_key(std::uint8_t byte)
{
    switch (byte) {
    case '\r': case '\n': return HostKey{Key::enter};
    case 127: case 8: return HostKey{Key::backspace};
    case '\t': return HostKey{Key::tab};
    case esc: return HostKey{Key::escape};
    case 0: return HostKey{character_key('2'), ctrl}; // Ctrl+@
    default: break;
    }
    if (in_range(byte, 1, 26)) return HostKey{character_key(static_cast<char>('a' + byte - 1)), ctrl};
    if (in_range(byte, 28, 31)) return HostKey{character_key("\\]6-"[byte - 28]), ctrl};
    if (in_range(byte, 32, 126)) return key_typing(static_cast<char>(byte));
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
        state_ = State::ground;
        // A byte that follows Esc before the timeout was sent with it: the
        // terminal's form of Alt+key, also before a sequence (ESC ESC [ A).
        if (byte == esc && !alt_prefix_) {
            alt_prefix_ = true;
            state_ = State::escape;
            return;
        }
        if (std::exchange(alt_prefix_, false)) keys_.push_back(KeyPress{esc, 0}); // Esc, then Alt with the byte
        if (auto key = byte_key(byte)) deliver(HostKey{key->key, key->modifiers | alt});
        return;
    case State::csi:
    case State::ss3:
        if (state_ == State::csi && byte == '[' && parameters_.empty()) {
            state_ = State::linux_function;
        } else if (state_ == State::csi && byte == '$' && !parameters_.empty()) {
            // rxvt's Shift with an editing or function key: ESC [ 3 $.
            state_ = State::ground;
            finish_csi(byte);
        } else if (in_range(byte, 0x20, 0x3f)) {
            if (parameters_.size() < max_parameters) parameters_ += static_cast<char>(byte);
        } else if (in_range(byte, 0x40, 0x7e)) {
            const bool csi = state_ == State::csi;
            state_ = State::ground;
            csi ? finish_csi(byte) : finish_ss3(byte);
        } else {
            // A control byte cuts the sequence short; the byte itself counts.
            state_ = State::ground;
            alt_prefix_ = false;
            ground(byte);
        }
        return;
    case State::linux_function:
        state_ = State::ground;
        if (in_range(byte, 'A', 'E')) deliver(HostKey{function_key(1 + (byte - 'A'))});
        alt_prefix_ = false;
        return;
    case State::skip:
        if (--skip_ == 0) state_ = State::ground;
        return;
    }
}

void TerminalKeyDecoder::ground(std::uint8_t byte)
{
    if (byte == esc) {
        state_ = State::escape;
    } else if (auto key = byte_key(byte)) {
        deliver(*key);
    } else if (byte >= 128) {
        keys_.push_back(KeyPress{byte, 0}); // a byte of a character beyond ASCII, as it came
    }
}

void TerminalKeyDecoder::deliver(HostKey key)
{
    if (alt_prefix_) key.modifiers |= alt;
    alt_prefix_ = false;
    if (auto press = pc_key(key)) keys_.push_back(*press);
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
    const auto values = numbers(parameters_);
    if (!values) {
        alt_prefix_ = false;
        return;
    }
    // Modifiers come as a second parameter (ESC [ 1 ; 5 D, ESC [ 3 ; 5 ~),
    // in rxvt's form as the final byte (ESC [ 3 ^) or as a lower-case
    // letter for Shift with an arrow (ESC [ a).
    const unsigned modifiers = values->size() > 1 ? xterm_modifiers((*values)[1]) : 0;
    std::optional<HostKey> key;
    switch (final_byte) {
    case '~': key = tilde_key(values->front()); break;
    case '$': key = tilde_key(values->front()); if (key) key->modifiers |= shift; break;
    case '^': key = tilde_key(values->front()); if (key) key->modifiers |= ctrl; break;
    case '@': key = tilde_key(values->front()); if (key) key->modifiers |= ctrl | shift; break;
    case 'a': case 'b': case 'c': case 'd':
        key = letter_key(static_cast<std::uint8_t>(final_byte - 'a' + 'A'));
        if (key) key->modifiers |= shift;
        break;
    default: key = letter_key(final_byte); break;
    }
    if (!key) {
        alt_prefix_ = false;
        return;
    }
    key->modifiers |= modifiers;
    deliver(*key);
}

void TerminalKeyDecoder::finish_ss3(std::uint8_t final_byte)
{
    const auto values = numbers(parameters_);
    std::optional<HostKey> key;
    if (values) {
        if (auto letter = letter_key(final_byte)) {
            key = letter;
            // Older xterms put the modifier alone: ESC O 5 P.
            key->modifiers |= xterm_modifiers(values->back());
        } else if (in_range(final_byte, 'a', 'd')) {
            // rxvt's Ctrl with an arrow.
            key = letter_key(static_cast<std::uint8_t>(final_byte - 'a' + 'A'));
            key->modifiers |= ctrl;
        } else {
            key = keypad_key(final_byte);
        }
    }
    if (key) deliver(*key);
    else alt_prefix_ = false;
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
    if (state_ == State::escape) {
        if (alt_prefix_) keys_.push_back(KeyPress{esc, 0});
        keys_.push_back(KeyPress{esc, 0});
    }
    alt_prefix_ = false;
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

} // namespace pc::keyboard
