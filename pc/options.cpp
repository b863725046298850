#include "pc/options.h"

#include <string_view>

namespace pc {
namespace {

std::optional<DisplayChoice> display_named(std::string_view name)
{
    if (name == "window") return DisplayChoice::window;
    if (name == "terminal") return DisplayChoice::terminal;
    if (name == "none") return DisplayChoice::none;
    return std::nullopt;
}

ParsedOptions failure(std::string message)
{
    ParsedOptions parsed;
    parsed.action = ParsedOptions::Action::error;
    parsed.error = std::move(message);
    return parsed;
}

} // namespace

ParsedOptions parse_platform_options(int argc, char** argv)
{
    ParsedOptions parsed;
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
        if (argument.starts_with("--display=")) {
            const auto choice = display_named(argument.substr(10));
            if (!choice) return failure("unknown display '" + std::string(argument.substr(10)) + "'");
            parsed.options.display = *choice;
        } else if (argument.starts_with("--frames=") && argument.size() > 9) {
            parsed.options.frames_directory = std::string(argument.substr(9));
        } else if (argument.starts_with("-")) {
            return failure("unknown option '" + std::string(argument) + "'");
        } else {
            return failure("unexpected argument '" + std::string(argument) + "'");
        }
    }
    return parsed;
}

std::string usage_text(const char* program, const char* purpose)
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
            "  --frames=DIR   save the screen as DIR/frame-0001.png, frame-0002.png, ...\n"
            "                 each time the program waits for input after drawing\n"
            "  --help         show this help and exit\n"
            "  --version      show the version and exit\n";
    return text;
}

} // namespace pc
