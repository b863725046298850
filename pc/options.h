// The platform's command-line options, shared by both programs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// Where the dialogue is typed and shown: in the terminal that started the
// program, or in the window, which is then the whole console.
enum class ConsoleChoice { automatic, terminal, window };

// The size frames are written at, in output pixels.
struct FrameSize {
    int width = 0, height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct PlatformOptions {
    // The display's name as the start-up's table of displays has it;
    // nothing: the first of them that opens.
    std::optional<std::string> display;
    ConsoleChoice console = ConsoleChoice::automatic;
    // How the terminal display draws, by the name its door knows.
    std::optional<std::string> terminal_graphics;
    std::optional<std::string> frames_directory;
    // Nothing: frames are the screen itself, 320 x 200 indexed.
    std::optional<FrameSize> frame_size;
    std::optional<std::string> input_script;
    std::optional<std::string> trace_file;
    std::optional<std::string> record_file;
    // Drives, for programs that use them.
    std::optional<std::string> source_directory; // A:
    std::optional<std::string> target_directory; // C:
    std::vector<std::pair<char, std::string>> mounts;
};

struct ParsedOptions {
    enum class Action { run, help, version, error } action = Action::run;
    PlatformOptions options;
    std::string error; // one line, for Action::error
};

// with_drives: whether --source, --target and --mount are known.
ParsedOptions parse_platform_options(int argc, char** argv, bool with_drives = false);

// The usage text for --help and after an unknown option.
std::string usage_text(const char* program, const char* purpose, bool with_drives = false);

} // namespace pc
