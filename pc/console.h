// The text console: standard output, and standard input read a line at a
// time whether it is a terminal, a pipe or a file, so a piped session reads
// exactly as a typed one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/keyboard/terminal_keys.h"
#include "pc/console_terminal.h"

namespace pc {

class TextScreen;

// Console input that does not come through a file descriptor: lines and
// keys typed on a device of the display's own (see keyboard_console.h).
class ConsoleInput {
public:
    virtual ~ConsoleInput() = default;
    // The next line, ending in "\n", or nothing at the end of input.
    virtual std::optional<std::string> read_line() = 0;
    // One key without Enter, -1 at the end of input; an extended key gives
    // 0, then its scan code.
    virtual int read_key() = 0;
    // The scan code of an extended key whose 0 was read, until it is read.
    virtual std::optional<int> pending_scan() const { return std::nullopt; }
    // Drops it.
    virtual void drop_pending_scan() {}
    // False while lines are left to the file descriptor (a script that has
    // given no console line yet).
    virtual bool gives_lines() const { return true; }
};

// A decimal number at the start of text, as "%lf" and "%d" read one:
// the count of characters it takes, 0 when text does not start with one.
std::size_t parse_real(std::string_view text, double& value);
// Whole numbers beyond the 16-bit range saturate to -32768 or 32767.
std::size_t parse_int16(std::string_view text, std::int16_t& value);

class Console {
public:
    // The program name prefixes the end-of-input message.
    Console(int input_fd, std::FILE* output, std::string program_name);

    // Text on a terminal is visible when this returns; to a pipe or a file
    // it may wait in the buffer until flush().
    void write(std::string_view text);
    void flush();

    // Skip blanks and line ends, then read one number; what follows it stays
    // for the next read.  A reply without a number leaves the field as it
    // was, drops the rest of its line and returns false.  So does the end of
    // input, once for each field: a second read into the same field after
    // the end, the dialogue asking again, ends the program with status 1.
    bool read_real(double& field);
    bool read_int(std::int16_t& field);

    // Drops the rest of the current line, and the scan code of an extended
    // key whose 0 was read.
    void discard_input();

    // One key: from a terminal without Enter, an extended key (a function or
    // cursor key, Alt with a key) as 0 and then its scan code on the next
    // call; from a pipe or a file the next
    // unread character of the current line, or else the first character of
    // the next line, so that discard_input() then drops the rest of the key's
    // own line.  -1 at the end of the input.  The echo, when asked for,
    // shows printable characters only.  While a terminal is quiet,
    // while_waiting is called every quarter of a second and after signals.
    int read_key(bool echo, const std::function<void()>& while_waiting = {});

    // The scan code the next read_key gives, of an extended key whose 0 it
    // gave last.
    std::optional<int> pending_scan() const { return keyboard_ ? keyboard_->pending_scan() : terminal_scan_; }

    // Whether a key can be read without waiting, after waiting up to
    // timeout_ms; a terminal is put in raw mode for it.  The end of a pipe
    // or a file counts as ready.
    bool key_ready(int timeout_ms);

    // What the console writes also goes to the text screen; shown is
    // called after each write, so that a display can show it at once.
    void set_text_screen(TextScreen* screen, std::function<void()> shown = {});
    // Input from a device instead of the file descriptor, from now on.
    void set_keyboard(std::unique_ptr<ConsoleInput> keyboard) { keyboard_ = std::move(keyboard); }
    bool reads_keyboard() const { return keyboard_ != nullptr; }
    // The terminal behind standard input and output; without one a
    // terminal is read as it is set, a line at a time.
    void set_terminal(std::unique_ptr<ConsoleTerminal> terminal) { terminal_ = std::move(terminal); }
    void leave_raw_mode();
    // Clears the terminal that shows the console's text, if any.
    void clear_terminal();
    // Each line a numeric read takes is also given to `taken`, without its
    // line end: what remains of a line whose first character was a key, or
    // the whole line, once a number is looked for in it.
    void set_line_recorder(std::function<void(std::string_view)> taken) { line_taken_ = std::move(taken); }

    bool input_is_terminal() const { return input_is_terminal_; }
    bool output_is_terminal() const { return output_is_terminal_; }
    std::FILE* output() const { return output_; }

private:
    template <typename Field, typename Parse>
    bool read_number(Field& field, Parse parse);
    bool skip_to_number();
    bool next_line();
    void record_line();
    int next_key(const std::function<void()>& while_waiting);
    int next_byte();
    int read_terminal_key(const std::function<void()>& while_waiting);
    [[noreturn]] void end_of_input();
    void enter_raw_mode();

    int input_fd_;
    std::FILE* output_;
    std::string program_name_;
    bool input_is_terminal_;
    bool output_is_terminal_;

    // Longer lines are cut, so endless input without a line end (/dev/zero)
    // keeps memory bounded.
    static constexpr std::size_t max_line_length = 64 * 1024;
    std::set<const void*> read_at_end_;
    TextScreen* text_screen_ = nullptr;
    std::function<void()> text_shown_;
    std::unique_ptr<ConsoleInput> keyboard_;
    std::unique_ptr<ConsoleTerminal> terminal_;
    std::function<void(std::string_view)> line_taken_;
    // Where the current line's part that no recorder has seen begins;
    // nothing once it has been given to the recorder.
    std::optional<std::size_t> unrecorded_from_;

    std::string line_;
    std::size_t line_pos_ = 0;

    // A terminal's keys come in escape sequences, read one byte at a time so
    // that a line read after a key finds the rest of the input unread.
    keyboard::TerminalKeyDecoder terminal_keys_;
    std::optional<int> terminal_scan_; // of an extended key whose 0 was read

    std::string buffer_;
    std::size_t buffer_pos_ = 0;
    bool input_ended_ = false;
};

} // namespace pc
