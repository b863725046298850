// The platform's command-line options, shared by both programs.
#pragma once

#include <optional>
#include <string>

namespace pc {

enum class DisplayChoice { automatic, window, terminal, none };

struct PlatformOptions {
    DisplayChoice display = DisplayChoice::automatic;
    std::optional<std::string> frames_directory;
};

struct ParsedOptions {
    enum class Action { run, help, version, error } action = Action::run;
    PlatformOptions options;
    std::string error; // one line, for Action::error
};

ParsedOptions parse_platform_options(int argc, char** argv);

// The usage text for --help and after an unknown option.
std::string usage_text(const char* program, const char* purpose);

} // namespace pc
