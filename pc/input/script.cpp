/*
 * Parses input scripts into key, mouse and console-line events. Every line passes through
 * parse_script_line, which skips blanks and comments and turns a LineError thrown deeper down into
 * a message with the line number. parse_input_script works on text in memory, while ScriptReader
 * pulls lines from a descriptor through buffer_, where buffer_pos_ marks the first byte not yet
 * consumed. open_input_script checks a script before handing over its reader, and
 * load_input_script builds on that to collect all events.
 */
#include "pc/input/script.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The words are views into s, so the text behind it must outlive them. Trimming before each
// emptiness test keeps trailing blanks from producing an empty word.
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

// A script's word as a message shows it.
std::string quoted(std::string_view word) { return "'" + escape_script_text(word) + "'"; }

// Returns -1 for anything but a hex digit, which unescaped relies on to tell a complete \xHH from
// a bad one.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes that a line's TEXT stands for (see escape_script_text).
std::string unescaped(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A doubled backslash is taken before \x is considered, so the text \\x41 yields a
        // backslash followed by the plain characters x41.
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        // The length test comes first so that both digits exist before they are read. For \x41 the
        // byte is 4 * 16 + 1 = 65; i moves on by 3 here and by 1 in the loop header, past all four
        // characters.
        if (i + 3 < text.size() && text[i + 1] == 'x' && hex_digit(text[i + 2]) >= 0 && hex_digit(text[i + 3]) >= 0) {
            const auto byte = static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
            // The console's line ends at a newline, so none can be inside one.
            if (byte == '\n') throw LineError{"bad escape " + quoted(text.substr(i, 4)) + ": a newline ends the line"};
            bytes += byte;
            i += 3;
            continue;
        }
        const bool hex = i + 1 < text.size() && text[i + 1] == 'x';
        // substr stops at the end of the text, so a lone backslash there is quoted as it is.
        throw LineError{"bad escape " + quoted(text.substr(i, hex ? 4 : 2)) + ": line takes \\xHH and \\\\"};
    }
    return bytes;
}

// The whole word must be a decimal number: 12a, +5 and an empty word give nullopt.
std::optional<long long> to_number(std::string_view word)
{
    long long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (end != word.data() + word.size() || word.empty()) return std::nullopt;
    // An overflowing word is still a number, so it becomes a value outside any int range. A key
    // code of 99999999999999999999 is thus reported as out of range and not as no number.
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
    // words[0] is the command itself, hence the count + 1.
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

ScriptEvent line_event(std::string text)
{
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::line;
    event.text = std::move(text);
    return event;
}

// A number is the code and not the character: key 5 gives code 5, whereas the digit 5 would be key
// 53. Names are tried first, and the check with to_number lets the message mention both forms
// before number_in_range tests the limit.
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

// Limits the pointer to a 320 x 200 screen, counted from 0.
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
    // There is always a first word, because parse_script_line lets no blank line through.
    const std::string_view command = words[0];
    using Kind = ScriptEvent::Kind;

    if (command == "type") {
        // The text is everything after the one blank that follows the word.
        std::string_view text = line.substr(command.size());
        // Only one blank separates the word from its text: with two blanks before an a, type sends
        // a space and then the a.
        if (!text.empty()) text.remove_prefix(1);
        if (text.empty()) throw LineError{"type needs text"};
        std::vector<ScriptEvent> keys;
        for (char c : text) keys.push_back(key_event(static_cast<std::uint8_t>(c), 0));
        return keys;
    }
    if (command == "line") {
        // Like type's text, but a line may be empty, and escapes carry the
        // bytes a script line cannot hold.
        std::string_view text = line.substr(command.size());
        if (!text.empty()) text.remove_prefix(1);
        // With nothing after the command this is an event with empty text, which stands for an
        // empty console line.
        return {line_event(unescaped(text))};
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
        // A click has no event kind of its own; it expands into a move, a press and a release, all
        // stamped later with the same line number.
        return {move_event(x, y), button_event(Kind::press, left_button), button_event(Kind::release, left_button)};
    }
    if (command == "press" || command == "release") {
        expect_arguments(words, 1, "a button: left, right or middle");
        return {button_event(command == "press" ? Kind::press : Kind::release, button_bit(words[1]))};
    }
    throw LineError{"unknown command " + quoted(command)};
}

// The events of line `number` appended to events; false with error set
// when the line is bad.
bool parse_script_line(std::string_view line, int number, std::vector<ScriptEvent>& events, std::string& error)
{
    // Accepts scripts with CR LF line ends. A carriage return meant as the last byte of a line's
    // text has to be written as \x0d.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_front(line);
    if (trim_back(line).empty() || line.front() == '#') return true;
    try {
        // parse_line returns only once the whole line is good, so a bad line appends nothing to
        // events.
        for (auto event : parse_line(line)) {
            event.line = number;
            events.push_back(event);
        }
    } catch (const LineError& failure) {
        error = "line " + std::to_string(number) + ": " + failure.what;
        return false;
    }
    return true;
}

} // namespace

ParsedScript parse_input_script(std::string_view text)
{
    ParsedScript script;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the rest of the text is the last line. A newline at the very end
        // starts no further line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!parse_script_line(line, ++number, script.events, script.error)) {
            // A caller gets either all events or an error, never the events before the bad line.
            script.events.clear();
            return script;
        }
    }
    return script;
}

// unescaped reverses this for every byte except a newline, which comes out as \x0a and is refused
// there.
std::string escape_script_text(std::string_view text)
{
    std::string shown;
    for (char c : text) {
        // The unsigned type keeps bytes above 127 from turning negative, so 0xE9 is written as
        // \xe9 and each escape has exactly two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte >= 32 && byte < 127) {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

// Takes over the descriptor, which the destructor closes. If fstat fails, regular_ stays false and
// ready has to ask poll.
ScriptReader::ScriptReader(int fd) : fd_(fd)
{
    struct stat st{};
    regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

ScriptReader::~ScriptReader()
{
    if (fd_ >= 0) ::close(fd_);
}

// Reads what the descriptor has now, waiting only when it has nothing.
bool ScriptReader::fill(std::string& error)
{
    // Once the end or an error is reached, nothing more is read until rewind. False with an empty
    // error means the end; a failed read sets error too.
    if (at_end_) return false;
    char chunk[4096];
    ssize_t got;
    // A signal may interrupt the read before any byte arrives; that is neither an end nor a
    // failure, so it is tried again.
    do got = ::read(fd_, chunk, sizeof chunk);
    while (got < 0 && errno == EINTR);
    if (got < 0) error = "cannot read line " + std::to_string(line_ + 1) + ": " + std::strerror(errno);
    if (got <= 0) {
        at_end_ = true;
        return false;
    }
    // Dropping consumed bytes before appending leaves only the unfinished line, so the buffer does
    // not grow with the length of the script.
    buffer_.erase(0, buffer_pos_);
    buffer_pos_ = 0;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool ScriptReader::read_line(std::string& line, bool& too_long, std::string& error)
{
    line.clear();
    too_long = false;
    for (;;) {
        const std::size_t end = buffer_.find('\n', buffer_pos_);
        const std::size_t length = (end == std::string::npos ? buffer_.size() : end) - buffer_pos_;
        // Tested before asking for more input, so a stream that never sends a newline is stopped
        // soon after max_script_line bytes. A line of exactly that length still passes.
        if (length > max_script_line) {
            too_long = true;
            return true;
        }
        if (end != std::string::npos) {
            line.assign(buffer_, buffer_pos_, length);
            buffer_pos_ = end + 1;
            return true;
        }
        if (!fill(error)) {
            // The last line may lack its line end.
            if (!error.empty() || buffer_pos_ == buffer_.size()) return false;
            line.assign(buffer_, buffer_pos_, std::string::npos);
            buffer_pos_ = buffer_.size();
            return true;
        }
    }
}

// Appends the events of the next line that has any, passing over blank and comment lines. False
// with an empty error is the end of the script.
bool ScriptReader::read_events(std::vector<ScriptEvent>& events, std::string& error)
{
    const std::size_t before = events.size();
    while (events.size() == before) {
        std::string line;
        bool too_long = false;
        if (!read_line(line, too_long, error)) return false;
        // Counted before the line is parsed, and for skipped lines too, so messages give the
        // line's place in the file.
        ++line_;
        if (too_long) {
            error = "line " + std::to_string(line_) + ": longer than " + std::to_string(max_script_line) + " bytes";
            return false;
        }
        if (!parse_script_line(line, line_, events, error)) return false;
    }
    return true;
}

bool ScriptReader::ready()
{
    // No wait is needed for a regular file, at the end, or with a complete line already buffered.
    if (regular_ || at_end_ || buffer_.find('\n', buffer_pos_) != std::string::npos) return true;
    pollfd request{fd_, POLLIN, 0};
    // The zero timeout makes this a question and not a wait. A closed pipe also answers, so its
    // end can be noticed.
    return poll(&request, 1, 0) > 0;
}

// Buffer and end mark must be reset along with the file offset, or old bytes would be played first
// or reading would stop at once. On a pipe the seek fails and this returns false.
bool ScriptReader::rewind()
{
    line_ = 0;
    buffer_.clear();
    buffer_pos_ = 0;
    at_end_ = false;
    return ::lseek(fd_, 0, SEEK_SET) == 0;
}

OpenedScript open_input_script(const std::string& path)
{
    OpenedScript opened;
    // Leaves opened.reader null, which is how load_input_script recognises a failure.
    auto cannot_read = [&](int error) {
        opened.error = "cannot read " + path + ": " + std::strerror(error);
        return std::move(opened);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cannot_read(errno);
    // From here the reader owns fd, so each early return below closes it.
    auto reader = std::make_unique<ScriptReader>(fd);
    struct stat st{};
    if (fstat(fd, &st) != 0) return cannot_read(errno);
    if (S_ISDIR(st.st_mode)) return cannot_read(EISDIR);
    if (S_ISREG(st.st_mode)) {
        // A file is checked whole before the program starts, a line at a
        // time, then played from its start.
        std::vector<ScriptEvent> events;
        while (reader->read_events(events, opened.error)) {
            // One event of kind line anywhere in the file is enough to set has_lines.
            for (const auto& event : events) opened.has_lines |= event.kind == ScriptEvent::Kind::line;
            events.clear();
        }
        if (!opened.error.empty()) return opened;
        // The check has read to the end, so without this the player would get no events.
        if (!reader->rewind()) return cannot_read(errno);
    } else {
        // A pipe or a device cannot be read twice: its first events are
        // read now, so that a stream that is no script (/dev/zero) is
        // refused before the program starts; later bad lines end the script.
        if (!reader->read_events(opened.first_events, opened.error) && !opened.error.empty())
            return opened;
    }
    opened.reader = std::move(reader);
    return opened;
}

ParsedScript load_input_script(const std::string& path)
{
    ParsedScript script;
    OpenedScript opened = open_input_script(path);
    if (!opened.reader) {
        script.error = opened.error;
        return script;
    }
    // Events already taken from a pipe cannot be read again, so they go first and read_events
    // appends the rest. For a regular file first_events is empty.
    script.events = std::move(opened.first_events);
    while (opened.reader->read_events(script.events, script.error)) {
    }
    if (!script.error.empty()) script.events.clear();
    return script;
}

} // namespace pc::input
