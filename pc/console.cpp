#include "pc/console.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include "pc/lost_output.h"
#include "pc/text_screen.h"

namespace pc {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t count_digits(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - from;
}

} // namespace

std::size_t parse_real(std::string_view text, double& value)
{
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const std::size_t whole = count_digits(text, end);
    end += whole;
    std::size_t fraction = 0;
    if (end < text.size() && text[end] == '.') {
        fraction = count_digits(text, end + 1);
        if (whole + fraction > 0) end += 1 + fraction;
    }
    if (whole + fraction == 0) return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        const std::size_t digits = count_digits(text, exponent);
        if (digits > 0) end = exponent + digits;
    }
    // strtod rounds correctly and gives infinity for a too large exponent.
    const std::string number(text.substr(0, end));
    value = std::strtod(number.c_str(), nullptr);
    return end;
}

std::size_t parse_int16(std::string_view text, std::int16_t& value)
{
    std::size_t end = 0;
    bool negative = false;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) negative = text[end++] == '-';
    const std::size_t digits = count_digits(text, end);
    if (digits == 0) return 0;
    long magnitude = 0;
    for (std::size_t i = end; i < end + digits; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 32768) magnitude = 32768; // enough to saturate either way
    }
    const long signed_value = negative ? -magnitude : magnitude;
    value = static_cast<std::int16_t>(signed_value < -32768 ? -32768 : signed_value > 32767 ? 32767 : signed_value);
    return end + digits;
}

Console::Console(int input_fd, std::FILE* output, std::string program_name)
    : input_fd_(input_fd), output_(output), program_name_(std::move(program_name)),
      input_is_terminal_(isatty(input_fd) == 1), output_is_terminal_(isatty(fileno(output)) == 1)
{
}

void Console::set_text_screen(TextScreen* screen, std::function<void()> shown)
{
    text_screen_ = screen;
    text_shown_ = std::move(shown);
}

void Console::write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), output_);
    if (output_is_terminal_) flush();
    if (text_screen_) {
        text_screen_->write(text);
        if (text_shown_) text_shown_();
    }
}

void Console::flush() { flush_or_report(output_, OutputStream::standard_output, "cannot write standard output"); }

template <typename Field, typename Parse>
bool Console::read_number(Field& field, Parse parse)
{
    if (!skip_to_number()) {
        // At the end of input the field keeps its value and the dialogue goes
        // on; a second read into the same field means the dialogue asks again
        // for what no input is left to give, so the program ends.
        if (!read_at_end_.insert(&field).second) end_of_input();
        return false;
    }
    const std::size_t used = parse(std::string_view(line_).substr(line_pos_), field);
    if (used == 0) {
        discard_input();
        return false;
    }
    line_pos_ += used;
    return true;
}

bool Console::read_real(double& field) { return read_number(field, parse_real); }

bool Console::read_int(std::int16_t& field) { return read_number(field, parse_int16); }

void Console::discard_input()
{
    line_pos_ = line_.size();
    terminal_scan_.reset();
    if (keyboard_) keyboard_->drop_pending_scan();
}

bool Console::skip_to_number()
{
    for (;;) {
        while (line_pos_ < line_.size() && is_blank(line_[line_pos_])) ++line_pos_;
        if (line_pos_ < line_.size()) {
            record_line();
            return true;
        }
        if (!next_line()) return false;
        record_line();
    }
}

// A line read for numbers is recorded whole; the rest of a key's line only
// when a number is looked for in it, so that a replay's key takes the key
// and a replay's line the rest.
void Console::record_line()
{
    if (!unrecorded_from_) return;
    std::string_view rest = std::string_view(line_).substr(*unrecorded_from_);
    unrecorded_from_.reset();
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    if (line_taken_) line_taken_(rest);
}

bool Console::next_line()
{
    line_.clear();
    line_pos_ = 0;
    unrecorded_from_ = 0;
    if (keyboard_ && keyboard_->gives_lines()) {
        std::optional<std::string> typed = keyboard_->read_line();
        if (!typed) return false;
        line_ = std::move(*typed);
        return true;
    }
    bool any = false;
    for (int c = next_byte(); c >= 0; c = next_byte()) {
        any = true;
        if (c == '\n') {
            // A carriage return before the line feed belongs to the line end.
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            line_.push_back('\n');
            return true;
        }
        // Bytes beyond the longest line are dropped, up to its end.
        if (line_.size() < max_line_length) line_.push_back(static_cast<char>(c));
    }
    return any;
}

int Console::next_byte()
{
    if (buffer_pos_ == buffer_.size()) {
        if (input_ended_) return -1;
        buffer_.resize(4096);
        buffer_pos_ = 0;
        ssize_t got;
        do got = ::read(input_fd_, buffer_.data(), buffer_.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            buffer_.clear();
            input_ended_ = true;
            return -1;
        }
        buffer_.resize(static_cast<std::size_t>(got));
    }
    return static_cast<unsigned char>(buffer_[buffer_pos_++]);
}

int Console::read_key(bool echo, const std::function<void()>& while_waiting)
{
    std::fflush(output_);
    const int key = keyboard_ ? keyboard_->read_key() : next_key(while_waiting);
    if (echo && key >= 0 && (key >= 32 && key != 127)) write(std::string(1, static_cast<char>(key)));
    return key;
}

// A key from a pipe or a file is a line of its own: the first character of
// the next line, unless the current line still holds unread characters.
// A terminal gives the key itself, without Enter.
int Console::next_key(const std::function<void()>& while_waiting)
{
    if (terminal_scan_) return read_terminal_key(while_waiting);
    if (line_pos_ >= line_.size()) {
        if (input_is_terminal_ && buffer_pos_ == buffer_.size()) return read_terminal_key(while_waiting);
        if (!next_line()) return -1;
    }
    // The key itself is recorded as a key, not as part of a line.
    const int key = static_cast<unsigned char>(line_[line_pos_++]);
    if (unrecorded_from_) unrecorded_from_ = line_pos_;
    return key;
}

bool Console::key_ready(int timeout_ms)
{
    if (line_pos_ < line_.size() || buffer_pos_ < buffer_.size() || input_ended_) return true;
    if (terminal_scan_ || terminal_keys_.has_key()) return true;
    if (input_is_terminal_) enter_raw_mode();
    pollfd request{input_fd_, POLLIN, 0};
    return poll(&request, 1, timeout_ms) > 0;
}

int Console::read_terminal_key(const std::function<void()>& while_waiting)
{
    if (terminal_scan_) return *std::exchange(terminal_scan_, std::nullopt);
    // A lone Esc is the Esc key once nothing has followed it for this long;
    // while a sequence is half read the terminal is asked more often.
    constexpr auto lone_escape_wait = std::chrono::milliseconds(50);
    constexpr int quiet_wait_ms = 250;
    constexpr int sequence_wait_ms = 5;
    enter_raw_mode();
    auto last_byte = std::chrono::steady_clock::now();
    std::optional<KeyPress> key = terminal_keys_.take_key();
    bool ended = false;
    while (!key && !ended) {
        pollfd request{input_fd_, POLLIN, 0};
        const int ready = poll(&request, 1, terminal_keys_.waiting() ? sequence_wait_ms : quiet_wait_ms);
        if (ready > 0) {
            unsigned char byte;
            const ssize_t got = ::read(input_fd_, &byte, 1);
            if (got == 1) {
                terminal_keys_.feed(byte);
                last_byte = std::chrono::steady_clock::now();
            } else if (got == 0 || errno != EINTR) {
                ended = true;
            }
        } else if (ready < 0 && errno != EINTR) {
            ended = true;
        }
        if (terminal_keys_.waiting() && (ended || std::chrono::steady_clock::now() - last_byte > lone_escape_wait))
            terminal_keys_.flush();
        key = terminal_keys_.take_key();
        if (!key && !ended && ready <= 0 && !terminal_keys_.waiting() && while_waiting) while_waiting();
    }
    leave_raw_mode();
    if (!key) return -1;
    if (key->code == 0) terminal_scan_ = key->scan;
    return key->code;
}

void Console::enter_raw_mode()
{
    if (terminal_) terminal_->enter_raw_mode(input_fd_);
}

void Console::leave_raw_mode()
{
    if (terminal_) terminal_->leave_raw_mode();
}

void Console::clear_terminal()
{
    if (!terminal_ || !output_is_terminal_) return;
    terminal_->clear_text_screen(output_);
    flush();
}

void Console::end_of_input()
{
    std::fflush(output_);
    std::fprintf(stderr, "%s: end of input\n", program_name_.c_str());
    std::exit(1);
}

} // namespace pc
