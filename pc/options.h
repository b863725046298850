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

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Frames are sized as the window is.
using FrameSize = WindowSize;

struct PlatformOptions {
    // The display's name as the start-up's table of displays has it;
    // nothing: the first of them that opens.
    std::optional<std::string> display;
    ConsoleChoice console = ConsoleChoice::automatic;
    // How the terminal display draws, by the name its door knows.
    std::optional<std::string> terminal_graphics;
    // The window's client size; nothing: the window's own choice.
    std::optional<WindowSize> window_size;
    bool fullscreen = false;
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
    // For help, the options read before it (a --source given first is
    // the default the help shows).
    PlatformOptions options;
    std::string error; // one line, for Action::error
};

// Read as getopt_long reads: --name=VALUE or --name VALUE, a unique prefix
// of a long name, -h and -V, and -- ends the options.  The programs take
// no operands.  with_drives: whether --source, --target and --mount are
// known.
ParsedOptions parse_platform_options(int argc, char** argv, bool with_drives = false);

struct UsageFacts {
    bool with_drives = false;
    // The input script's mouse lines are told to a program with a mouse.
    bool with_mouse = false;
    // What --source defaults to; empty: the directory of the program.
    std::string source_default;
};

// The help for --help.
std::string usage_text(const char* program, const char* purpose, const UsageFacts& facts = {});

} // namespace pc
