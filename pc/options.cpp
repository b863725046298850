#include "pc/options.h"

#include <cctype>
#include <string_view>

namespace pc {
namespace {

std::optional<ConsoleChoice> console_named(std::string_view name)
{
    if (name == "window") return ConsoleChoice::window;
    if (name == "terminal") return ConsoleChoice::terminal;
    return std::nullopt;
}

ParsedOptions failure(std::string message)
{
    ParsedOptions parsed;
    parsed.action = ParsedOptions::Action::error;
    parsed.error = std::move(message);
    return parsed;
}

// The value of "--name=VALUE" when argument is that option with a
// non-empty value.
std::optional<std::string> value_of(std::string_view argument, std::string_view name)
{
    if (argument.size() <= name.size() + 1 || !argument.starts_with(name) || argument[name.size()] != '=')
        return std::nullopt;
    return std::string(argument.substr(name.size() + 1));
}

// "WxH" with both at least 1 and at most 16384 (a frame of that size
// already takes a gigabyte to scale).
std::optional<FrameSize> frame_size_named(std::string_view text)
{
    auto number = [](std::string_view digits) -> int {
        if (digits.empty() || digits.size() > 5) return 0;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
        return value <= 16384 ? value : 0;
    };
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const FrameSize size{number(text.substr(0, x)), number(text.substr(x + 1))};
    if (size.width < 1 || size.height < 1) return std::nullopt;
    return size;
}

} // namespace

ParsedOptions parse_platform_options(int argc, char** argv, bool with_drives)
{
    ParsedOptions parsed;
    PlatformOptions& options = parsed.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            parsed.action = ParsedOptions::Action::help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.action = ParsedOptions::Action::version;
            return parsed;
        }
        if (auto display = value_of(argument, "--display")) {
            options.display = *display;
        } else if (auto console = value_of(argument, "--console")) {
            const auto choice = console_named(*console);
            if (!choice) return failure("unknown console '" + *console + "'");
            options.console = *choice;
        } else if (auto graphics = value_of(argument, "--terminal-graphics")) {
            options.terminal_graphics = *graphics;
        } else if (auto frames = value_of(argument, "--frames")) {
            options.frames_directory = *frames;
        } else if (auto size = value_of(argument, "--frame-size")) {
            options.frame_size = frame_size_named(*size);
            if (!options.frame_size) return failure("--frame-size wants WIDTHxHEIGHT, each 1 to 16384, not '" + *size + "'");
        } else if (auto script = value_of(argument, "--input")) {
            options.input_script = *script;
        } else if (auto trace = value_of(argument, "--trace")) {
            options.trace_file = *trace;
        } else if (auto record = value_of(argument, "--record")) {
            options.record_file = *record;
        } else if (auto source = with_drives ? value_of(argument, "--source") : std::nullopt) {
            options.source_directory = *source;
        } else if (auto target = with_drives ? value_of(argument, "--target") : std::nullopt) {
            options.target_directory = *target;
        } else if (auto mount = with_drives ? value_of(argument, "--mount") : std::nullopt) {
            const bool well_formed = mount->size() > 2 && std::isalpha(static_cast<unsigned char>((*mount)[0])) &&
                                     (*mount)[1] == ':';
            if (!well_formed) return failure("--mount wants L:DIR, not '" + *mount + "'");
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>((*mount)[0])));
            // A: and C: have options of their own, and A: stays write-protected.
            if (letter == 'A') return failure("--mount cannot replace drive A:; --source=DIR names the disk");
            if (letter == 'C') return failure("--mount cannot replace drive C:; --target=DIR names it");
            for (const auto& [mounted, directory] : options.mounts)
                if (mounted == letter) return failure(std::string("--mount gives drive ") + letter + ": twice");
            options.mounts.emplace_back(letter, mount->substr(2));
        } else if (argument.starts_with("-")) {
            return failure("unknown option '" + std::string(argument) + "'");
        } else {
            return failure("unexpected argument '" + std::string(argument) + "'");
        }
    }
    return parsed;
}

std::string usage_text(const char* program, const char* purpose, bool with_drives)
{
    std::string text = "Usage: ";
    text += program;
    text += " [OPTION]...\n";
    text += purpose;
    text += "\n\n"
            "  --display=window|terminal|none\n"
            "                 where mode 19 is shown; by default a window when one\n"
            "                 can be opened, else the terminal when standard input\n"
            "                 and output are terminals, else nowhere\n"
            "  --console=terminal|window\n"
            "                 where the text screen and its keys are: in the terminal\n"
            "                 (the default when standard input is a terminal, a pipe\n"
            "                 or a file), or in the window, which then shows the text\n"
            "                 as well and keeps the last of it until a key or a click\n"
            "  --terminal-graphics=auto|kitty|sixel|iterm|symbols\n"
            "                 how the terminal draws the screen; by default the\n"
            "                 pixel protocol the terminal is known to have, else\n"
            "                 block symbols in colour\n"
            "  --frames=DIR   save the screen as DIR/frame-0001.png, frame-0002.png, ...\n"
            "                 each time the program waits for input after drawing\n"
            "  --frame-size=WxH\n"
            "                 write the frames at W x H pixels, at the 4:3 shape\n"
            "                 (letterboxed in black at any other shape)\n"
            "  --input=FILE   take keys, mouse and console lines from a script instead\n"
            "                 of the user (lines: key N|enter|esc|backspace|tab|space,\n"
            "                 ext N, type TEXT, move X Y, press|release left|right|middle,\n"
            "                 click X Y, line TEXT; # starts a comment)\n"
            "  --trace=FILE   log mode switches, tones and file operations to FILE\n"
            "  --record=FILE  write the keys, mouse and console lines the program takes\n"
            "                 to FILE as a script that --input=FILE replays\n";
    if (with_drives)
        text += "  --source=DIR   the installation disk, drive A: (default: the directory\n"
                "                 that holds the program)\n"
                "  --target=DIR   drive C: (default: the current directory)\n"
                "  --mount=L:DIR  mount DIR as drive L: as well\n";
    text += "  --help         show this help and exit\n"
            "  --version      show the version and exit\n";
    return text;
}

} // namespace pc
