#include "pc/input/script.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace pc::input {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_front(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim_back(std::string_view s)
{
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> split_words(std::string_view s)
{
    std::vector<std::string_view> words;
    for (s = trim_front(s); !s.empty(); s = trim_front(s)) {
        std::size_t end = 0;
        while (end < s.size() && !is_blank(s[end])) ++end;
        words.push_back(s.substr(0, end));
        s.remove_prefix(end);
    }
    return words;
}

// Thrown from inside one line's parse; the caller adds the line number.
struct LineError {
    std::string what;
};

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

std::optional<long long> to_number(std::string_view word)
{
    long long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (end != word.data() + word.size() || word.empty()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return word.front() == '-' ? -1 : 1LL << 40;
    return value;
}

int number_in_range(std::string_view word, const char* name, int max)
{
    auto value = to_number(word);
    if (!value) throw LineError{quoted(word) + " is not a number"};
    if (*value < 0 || *value > max)
        throw LineError{std::string(name) + " " + std::string(word) + " is out of range 0.." + std::to_string(max)};
    return static_cast<int>(*value);
}

// Checks the number of arguments after the command word.
void expect_arguments(const std::vector<std::string_view>& words, std::size_t count, const char* usage)
{
    if (words.size() < count + 1) throw LineError{std::string(words[0]) + " needs " + usage};
    if (words.size() > count + 1) throw LineError{"extra argument " + quoted(words[count + 1]) + " after " + std::string(words[0])};
}

ScriptEvent key_event(std::uint8_t code, std::uint8_t scan)
{
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::key;
    event.key = KeyPress{code, scan};
    return event;
}

ScriptEvent move_event(int x, int y)
{
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::move;
    event.x = x;
    event.y = y;
    return event;
}

ScriptEvent button_event(ScriptEvent::Kind kind, int button)
{
    ScriptEvent event;
    event.kind = kind;
    event.button = button;
    return event;
}

std::uint8_t key_code(std::string_view word)
{
    static constexpr struct {
        std::string_view name;
        std::uint8_t code;
    } names[] = {{"enter", 13}, {"esc", 27}, {"backspace", 8}, {"tab", 9}, {"space", 32}};
    for (const auto& entry : names)
        if (word == entry.name) return entry.code;
    if (!to_number(word)) throw LineError{quoted(word) + " is neither a key code nor a key name"};
    return static_cast<std::uint8_t>(number_in_range(word, "key code", 255));
}

int button_bit(std::string_view word)
{
    if (word == "left") return left_button;
    if (word == "right") return right_button;
    if (word == "middle") return middle_button;
    throw LineError{"unknown button " + quoted(word)};
}

std::pair<int, int> position(const std::vector<std::string_view>& words)
{
    expect_arguments(words, 2, "X Y");
    return {number_in_range(words[1], "X", 319), number_in_range(words[2], "Y", 199)};
}

// The events of one line that is neither blank nor a comment.
// `line` has no leading blanks; trailing ones stay, as type keeps them.
std::vector<ScriptEvent> parse_line(std::string_view line)
{
    const auto words = split_words(line);
    const std::string_view command = words[0];
    using Kind = ScriptEvent::Kind;

    if (command == "type") {
        // The text is everything after the one blank that follows the word.
        std::string_view text = line.substr(command.size());
        if (!text.empty()) text.remove_prefix(1);
        if (text.empty()) throw LineError{"type needs text"};
        std::vector<ScriptEvent> keys;
        for (char c : text) keys.push_back(key_event(static_cast<std::uint8_t>(c), 0));
        return keys;
    }
    if (command == "key") {
        expect_arguments(words, 1, "a code 0..255 or enter, esc, backspace, tab, space");
        return {key_event(key_code(words[1]), 0)};
    }
    if (command == "ext") {
        expect_arguments(words, 1, "a scan code 0..255");
        return {key_event(0, static_cast<std::uint8_t>(number_in_range(words[1], "scan code", 255)))};
    }
    if (command == "move") {
        auto [x, y] = position(words);
        return {move_event(x, y)};
    }
    if (command == "click") {
        auto [x, y] = position(words);
        return {move_event(x, y), button_event(Kind::press, left_button), button_event(Kind::release, left_button)};
    }
    if (command == "press" || command == "release") {
        expect_arguments(words, 1, "a button: left, right or middle");
        return {button_event(command == "press" ? Kind::press : Kind::release, button_bit(words[1]))};
    }
    throw LineError{"unknown command " + quoted(command)};
}

} // namespace

ParsedScript parse_input_script(std::string_view text)
{
    ParsedScript script;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;

        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_front(line);
        if (trim_back(line).empty() || line.front() == '#') continue;

        try {
            for (auto event : parse_line(line)) {
                event.line = number;
                script.events.push_back(event);
            }
        } catch (const LineError& error) {
            script.events.clear();
            script.error = "line " + std::to_string(number) + ": " + error.what;
            return script;
        }
    }
    return script;
}

ParsedScript load_input_script(const std::string& path)
{
    auto cannot_read = [&path] {
        ParsedScript script;
        script.error = "cannot read " + path + ": " + std::strerror(errno);
        return script;
    };
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return cannot_read();
    std::string text;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    const bool failed = std::ferror(file);
    const int saved = errno;
    std::fclose(file);
    if (failed) {
        errno = saved;
        return cannot_read();
    }
    return parse_input_script(text);
}

} // namespace pc::input
