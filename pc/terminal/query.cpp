/*
 * Sends the terminal all its questions in one write and gathers the replies until the device
 * attributes arrive, reading fails or the time runs out. ask_terminal does the waiting and the
 * change of mode; complete only tells it when to stop. read_answers then goes over the gathered
 * text once, so answers that came before a timeout still count.
 */
#include "pc/terminal/query.h"

#include <cctype>
#include <chrono>
#include <charconv>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "pc/terminal/restore.h"

namespace pc::terminal {
namespace {

// Splits at semicolons and keeps positions: a field without digits, or too large for an int,
// becomes -1, so "6;;18" gives 6, -1, 18. Empty text gives no values.
std::vector<int> numbers(std::string_view text)
{
    std::vector<int> values;
    while (!text.empty()) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        values.push_back(error == std::errc() ? value : -1);
        const std::size_t used = static_cast<std::size_t>(end - text.data());
        const std::size_t next = text.find(';', used);
        if (next == std::string_view::npos) break;
        text.remove_prefix(next + 1);
    }
    return values;
}

// A reply cut off between two reads does not count: "ESC [ ? 62 ; 4" is incomplete until its c
// arrives. The mode report stops at its $, and the search goes on behind it.
bool complete(std::string_view replies)
{
    // The primary device attributes: ESC [ ? ... c
    for (std::size_t at = replies.find("\x1b[?"); at != std::string_view::npos; at = replies.find("\x1b[?", at + 1)) {
        std::size_t end = at + 3;
        while (end < replies.size() && (std::isdigit(static_cast<unsigned char>(replies[end])) || replies[end] == ';'))
            ++end;
        if (end < replies.size() && replies[end] == 'c') return true;
    }
    return false;
}

} // namespace

std::string_view terminal_questions() { return "\x1b[16t\x1b[?1016$p\x1b[c"; }

TerminalAnswers read_answers(std::string_view replies)
{
    TerminalAnswers answers;
    for (std::size_t at = replies.find("\x1b["); at != std::string_view::npos; at = replies.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        const bool is_private = end < replies.size() && replies[end] == '?';
        if (is_private) ++end;
        const std::size_t start = end;
        while (end < replies.size() && (std::isdigit(static_cast<unsigned char>(replies[end])) || replies[end] == ';'))
            ++end;
        // The digits ran to the end of the text, so this sequence is unfinished and nothing can
        // follow it.
        if (end >= replies.size()) break;
        const std::vector<int> values = numbers(replies.substr(start, end - start));
        const char final_byte = replies[end];
        // Height comes before width: 6;18;9 means cells 18 high and 9 wide. A zero or missing size
        // fails the test and leaves both fields at 0.
        if (!is_private && final_byte == 't' && values.size() == 3 && values[0] == 6 && values[1] > 0 &&
            values[2] > 0) {
            answers.cell_height = values[1];
            answers.cell_width = values[2];
        } else if (is_private && final_byte == '$' && end + 1 < replies.size() && replies[end + 1] == 'y' &&
                   values.size() == 2 && values[0] == 1016) {
            // Known: set (1), reset (2) or always set (3); 0 is unknown, 4 always reset.
            answers.pixel_mouse = values[1] == 1 || values[1] == 2 || values[1] == 3;
        } else if (is_private && final_byte == 'c') {
            answers.answered = true;
            // The first value is the terminal's class, not an attribute, so 62;4 means sixels but
            // a lone 4 does not.
            for (std::size_t i = 1; i < values.size(); ++i)
                if (values[i] == 4) answers.sixels = true;
        }
    }
    return answers;
}

TerminalAnswers ask_terminal(int input_fd, int output_fd, int timeout_ms)
{
    struct termios now;
    if (isatty(input_fd) != 1 || tcgetattr(input_fd, &now) != 0) return {};
    // Raw mode through the restore handlers, so that a signal meanwhile
    // still puts the terminal back; left as it was found.
    const bool was_raw = !(now.c_lflag & ICANON);
    if (!was_raw && !enter_raw_mode(input_fd)) return {};
    const std::string_view questions = terminal_questions();
    std::string replies;
    // After a short write the last question may not have gone out, so there is no waiting for its
    // answer.
    if (write(output_fd, questions.data(), questions.size()) == static_cast<ssize_t>(questions.size())) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!complete(replies)) {
            // Counted from one fixed deadline, so replies that trickle in cannot stretch the wait
            // beyond timeout_ms.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd request{input_fd, POLLIN, 0};
            if (left <= 0 || poll(&request, 1, static_cast<int>(left)) <= 0) break;
            char chunk[256];
            const ssize_t got = read(input_fd, chunk, sizeof chunk);
            if (got <= 0) break;
            replies.append(chunk, static_cast<std::size_t>(got));
        }
    }
    if (!was_raw) leave_raw_mode();
    return read_answers(replies);
}

} // namespace pc::terminal
