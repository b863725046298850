/*
 * Turns the command line into a ParsedOptions and writes the help, both from one table of options.
 * The parser goes through the arguments from left to right, finds each option's row by name,
 * prefix or letter, and hands the value to the row's reader, which stores it in the ParsedOptions
 * being built or answers an error line. An error, or a reader that sets an action other than run,
 * ends the walk there, so what follows is not looked at. The help is built from the same rows, so
 * a new option needs a row and a reader but no change to either loop.
 */
#include "pc/options.h"

#include <cctype>
#include <charconv>
#include <span>
#include <string_view>

namespace pc {
namespace {

using Action = ParsedOptions::Action;

// The automatic choice has no name here: it is what stays in the options when --console is not
// given.
std::optional<ConsoleChoice> console_named(std::string_view name)
{
    if (name == "window") return ConsoleChoice::window;
    if (name == "terminal") return ConsoleChoice::terminal;
    return std::nullopt;
}

// Each reader takes the option's value (empty for one that takes none)
// and answers the line of a usage error, or nothing.
using Reader = std::string (*)(ParsedOptions& parsed, const std::string& value);

std::string read_console(ParsedOptions& parsed, const std::string& value)
{
    const auto choice = console_named(value);
    if (!choice) return "unknown console '" + value + "'";
    parsed.options.console = *choice;
    return {};
}

// W and H of "WxH", each a whole number of pixels the desktop could hold.
std::optional<WindowSize> size_named(std::string_view text)
{
    // The first x divides the text, and only a small one does. "640x480x2" leaves "480x2" as the
    // height, which is then refused.
    const auto cross = text.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<int> {
        int value = 0;
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops without complaint at the first character that is no digit, so "640px"
        // would pass as 640 if end were not compared with the end of the text. A number too large
        // for an int comes back as a failure.
        if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        // from_chars reads a minus sign too, so this also turns away "-5", along with 0.
        if (value < 1 || value > 16384) return std::nullopt;
        return value;
    };
    const auto width = number(text.substr(0, cross));
    const auto height = number(text.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    return WindowSize{*width, *height};
}

std::string read_window_size(ParsedOptions& parsed, const std::string& value)
{
    const auto size = size_named(value);
    if (!size) return "--window-size wants WxH, not '" + value + "'";
    parsed.options.window_size = *size;
    return {};
}

std::string read_frame_size(ParsedOptions& parsed, const std::string& value)
{
    const auto size = size_named(value);
    if (!size) return "--frame-size wants WIDTHxHEIGHT, each 1 to 16384, not '" + value + "'";
    parsed.options.frame_size = *size;
    return {};
}

std::string read_mount(ParsedOptions& parsed, const std::string& mount)
{
    PlatformOptions& options = parsed.options;
    // The length is tested first, so both characters exist when they are read; it also refuses
    // "D:" with no directory after it. The cast matters because isalpha is undefined for a
    // negative char.
    const bool well_formed =
        mount.size() > 2 && std::isalpha(static_cast<unsigned char>(mount[0])) && mount[1] == ':';
    if (!well_formed) return "--mount wants L:DIR, not '" + mount + "'";
    // Put in upper case before the comparisons below, so that "a:x" is refused like "A:x", and
    // "d:x" after "D:y" counts as the same drive twice.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mount[0])));
    // A: and C: have options of their own, and A: stays write-protected.
    if (letter == 'A') return "--mount cannot replace drive A:; --source=DIR names the disk";
    if (letter == 'C') return "--mount cannot replace drive C:; --target=DIR names it";
    for (const auto& [mounted, directory] : options.mounts)
        if (mounted == letter) return std::string("--mount gives drive ") + letter + ": twice";
    // "d:/games" is kept as the letter D and the directory "/games". Whether the directory exists
    // is not looked at here.
    options.mounts.emplace_back(letter, mount.substr(2));
    return {};
}

// A reader that keeps the value in one field of the options.
template <std::optional<std::string> PlatformOptions::*field>
std::string keep(ParsedOptions& parsed, const std::string& value)
{
    // A repeated option replaces the earlier value: --display=none --display=window leaves window.
    // Only --mount adds to a list.
    parsed.options.*field = value;
    return {};
}

// The action it sets is what makes the parser return, so a reader made from this also ends the
// reading of options.
template <Action action>
std::string act(ParsedOptions& parsed, const std::string&)
{
    parsed.action = action;
    return {};
}

std::string read_fullscreen(ParsedOptions& parsed, const std::string&)
{
    parsed.options.fullscreen = true;
    return {};
}

std::string input_help(const UsageFacts& facts)
{
    if (!facts.with_mouse)
        return "take keys and console lines from a script instead of the user\n"
               "(lines: key N|enter|esc|backspace|tab|space, ext N, type TEXT,\n"
               "line TEXT; # starts a comment)";
    return "take keys, mouse and console lines from a script instead\n"
           "of the user (lines: key N|enter|esc|backspace|tab|space,\n"
           "ext N, type TEXT, move X Y, press|release left|right|middle,\n"
           "click X Y, line TEXT; # starts a comment)";
}

std::string record_help(const UsageFacts& facts)
{
    return std::string("write the keys") + (facts.with_mouse ? ", mouse" : "") +
           " and console lines the program takes\nto FILE as a script that --input=FILE replays";
}

std::string source_help(const UsageFacts& facts)
{
    if (facts.source_default.empty())
        return "the installation disk, drive A: (default: the directory\nthat holds the program)";
    return "the installation disk, drive A: (default:\n" + facts.source_default + ")";
}

// The parser calls read without a test, so each row needs one. A null value decides that the
// option takes no argument, and a row with no help text must have help_for, since usage_text makes
// a string of one or the other.
struct OptionRow {
    const char* name;  // the long name, without its dashes
    char short_name;   // 0: none
    const char* value; // what it takes, as the help shows it; null: nothing
    bool drives;       // known only to a program with drives
    Reader read;
    const char* help;  // lines apart by '\n'
    // The help when it depends on the program; then help is unused.
    std::string (*help_for)(const UsageFacts&) = nullptr;
};

// One row per option, in the order the help lists them.
const OptionRow option_table[] = {
    {"display", 0, "window|terminal|none", false, keep<&PlatformOptions::display>,
     "where mode 19 is shown; by default a window when one\n"
     "can be opened, else the terminal when standard input\n"
     "and output are terminals, else nowhere"},
    {"console", 0, "terminal|window", false, read_console,
     "where the text screen and its keys are: in the terminal\n"
     "(the default when standard input is a terminal, a pipe\n"
     "or a file), or in the window, which then shows the text\n"
     "as well and keeps the last of it until a key or a click"},
    {"terminal-graphics", 0, "auto|kitty|sixel|iterm|symbols", false, keep<&PlatformOptions::terminal_graphics>,
     "how the terminal draws the screen; by default the\n"
     "pixel protocol the terminal is known to have, else\n"
     "block symbols in colour"},
    {"window-size", 0, "WxH", false, read_window_size,
     "open the window with W by H pixels inside its frame\n"
     "(default: the largest whole multiple of the picture that\n"
     "fits the desktop)"},
    {"fullscreen", 0, nullptr, false, read_fullscreen,
     "open the window full screen (Alt+Enter toggles it)"},
    {"frames", 0, "DIR", false, keep<&PlatformOptions::frames_directory>,
     "save the screen as DIR/frame-0001.png, frame-0002.png, ...\n"
     "each time the program waits for input after drawing"},
    {"frame-size", 0, "WxH", false, read_frame_size,
     "write the frames at W x H pixels, at the 4:3 shape\n"
     "(letterboxed in black at any other shape)"},
    {"input", 0, "FILE", false, keep<&PlatformOptions::input_script>, nullptr, input_help},
    {"trace", 0, "FILE", false, keep<&PlatformOptions::trace_file>,
     "log mode switches, tones and file operations to FILE"},
    {"record", 0, "FILE", false, keep<&PlatformOptions::record_file>, nullptr, record_help},
    {"source", 0, "DIR", true, keep<&PlatformOptions::source_directory>, nullptr, source_help},
    {"target", 0, "DIR", true, keep<&PlatformOptions::target_directory>,
     "drive C: (default: the current directory)"},
    {"mount", 0, "L:DIR", true, read_mount, "mount DIR as drive L: as well"},
    {"help", 'h', nullptr, false, act<Action::help>, "show this help and exit"},
    {"version", 'V', nullptr, false, act<Action::version>, "show the version and exit"},
};

// Starts from a fresh ParsedOptions, so the options read before the error are not passed on with
// it.
ParsedOptions failure(std::string message)
{
    ParsedOptions parsed;
    parsed.action = Action::error;
    parsed.error = std::move(message);
    return parsed;
}

// Either row is set and error is empty, or row is null and error says why.
struct Found {
    const OptionRow* row = nullptr;
    std::string error;
};

// The row named by `name` or by a prefix of only one name.
Found find_long(std::string_view name, const std::string& argument, bool with_drives)
{
    std::vector<const OptionRow*> candidates;
    for (const OptionRow& row : option_table) {
        // Rows for drives are passed over before any name is compared, so they neither match nor
        // make a prefix ambiguous. --s means --source with drives and is unrecognized without
        // them.
        if (row.drives && !with_drives) continue;
        // A full name wins at once, even if it were also the beginning of a longer one.
        if (name == row.name) return {&row, {}};
        if (std::string_view(row.name).starts_with(name)) candidates.push_back(&row);
    }
    if (candidates.size() == 1) return {candidates.front(), {}};
    if (candidates.empty()) return {nullptr, "unrecognized option '" + argument + "'"};
    // For --frame this gives: option '--frame' is ambiguous; possibilities: '--frames'
    // '--frame-size'.
    std::string error = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
    for (const OptionRow* row : candidates) error += std::string(" '--") + row->name + "'";
    return {nullptr, error};
}

// The drives flag is not consulted: the rows that have a letter, h and V, are known with or
// without drives. A lettered row for drives would need the test that find_long makes.
const OptionRow* find_short(char letter)
{
    for (const OptionRow& row : option_table)
        if (row.short_name != 0 && row.short_name == letter) return &row;
    return nullptr;
}

} // namespace

ParsedOptions parse_platform_options(int argc, char** argv, bool with_drives)
{
    ParsedOptions parsed;
    // An operand is refused once the options are read: a -h or --help
    // after it still helps, as when getopt_long moves operands to the end.
    std::optional<std::string> operand;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An empty argument and a lone dash count as operands. After "--" everything does, so "--
        // --help" ends in an unexpected argument '--help'.
        if (options_ended || argument == "-" || !argument.starts_with("-")) {
            if (!operand) operand = argument;
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument.starts_with("--")) {
            const auto equals = argument.find('=');
            // In "--source=DIR" the equals sign is at 8, so 6 characters are taken: "source".
            // Without one, equals is npos and the huge count is cut to the end of the text.
            const std::string_view name = std::string_view(argument).substr(2, equals - 2);
            const Found found = find_long(name, argument, with_drives);
            if (!found.row) return failure(found.error);
            const OptionRow& row = *found.row;
            // Messages about the value give the full name even when a prefix was typed: --rec with
            // nothing after it complains of '--record'.
            const std::string spelled = std::string("--") + row.name;
            std::string value;
            if (!row.value) {
                if (equals != std::string::npos) return failure("option '" + spelled + "' doesn't allow an argument");
            } else if (equals != std::string::npos) {
                // Only the first equals sign divides, so --input=a=b reads the file name "a=b".
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc) {
                // The next argument is taken as it stands, dashes included: "--trace --help" names
                // a trace file "--help". Advancing i keeps the loop from reading it again as an
                // option.
                value = argv[++i];
            }
            // One test covers a missing last argument, "--trace=" and an empty next argument, so a
            // reader of a row with a value is never given an empty one.
            if (row.value && value.empty()) return failure("option '" + spelled + "' requires an argument");
            if (std::string error = row.read(parsed, value); !error.empty()) return failure(error);
        } else {
            // -hV: short options may be given together.
            for (const char letter : std::string_view(argument).substr(1)) {
                const OptionRow* row = find_short(letter);
                if (!row) return failure(std::string("invalid option -- '") + letter + "'");
                // The reader's answer is dropped and its value is empty, which suits the two
                // lettered rows: they take no value and cannot fail. A short option with a value
                // would need handling here.
                row->read(parsed, {});
                // The first letter that sets an action decides: -hV shows the help, -Vh the
                // version, and in -hx the x is never checked.
                if (parsed.action != Action::run) break;
            }
        }
        // Hence the order of arguments counts: "--help --bogus" shows the help, "--bogus --help"
        // is an error.
        if (parsed.action != Action::run) return parsed;
    }
    if (operand) return failure("unexpected argument '" + *operand + "'");
    return parsed;
}

std::string usage_text(const char* program, const char* purpose, const UsageFacts& facts)
{
    constexpr std::size_t help_column = 17;
    std::string text = "Usage: ";
    text += program;
    text += " [OPTION]...\n";
    text += purpose;
    text += "\n\n";
    for (const OptionRow& row : option_table) {
        if (row.drives && !facts.with_drives) continue;
        std::string head = "  ";
        if (row.short_name) head += std::string("-") + row.short_name + ", ";
        head += std::string("--") + row.name;
        if (row.value) head += std::string("=") + row.value;
        // The help starts beside a short head, on the next line after a long one.
        text += head;
        // Keeps at least two blanks between head and help. "  --record=FILE" is 15 long and gets
        // two; "  --window-size=WxH" is 19 long, so its help starts on the next line.
        if (head.size() + 1 < help_column) text += std::string(help_column - head.size(), ' ');
        else text += "\n" + std::string(help_column, ' ');
        const std::string help = row.help_for ? row.help_for(facts) : row.help;
        // Every line break is followed by the indent, so the help texts carry none of their own;
        // one that ended in a line break would leave a line of blanks.
        for (const char c : help) {
            text += c;
            if (c == '\n') text += std::string(help_column, ' ');
        }
        text += '\n';
    }
    return text;
}

} // namespace pc
