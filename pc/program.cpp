// The start of either program: options, the display, the machine.
#include <cstdio>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/options.h"
#include "pc/terminal.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace pc {
namespace {

// Settles the choice in steps whose order matters: a window request is first turned into
// automatic, so the automatic test further down still resolves it. A request for a window with
// piped input, for example, becomes automatic and then none.
std::unique_ptr<Display> choose_display(const char* program, DisplayChoice choice)
{
    // Automatic needs both ends on a terminal, while an explicit terminal choice needs only
    // standard output, so piped input does not rule it out.
    const bool on_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    if (choice == DisplayChoice::window) {
        std::fprintf(stderr, "%s: this build has no window display; using %s\n", program,
                     on_terminal ? "the terminal" : "none");
        choice = DisplayChoice::automatic;
    }
    if (choice == DisplayChoice::terminal && isatty(STDOUT_FILENO) != 1) {
        std::fprintf(stderr, "%s: standard output is not a terminal; showing nothing\n", program);
        choice = DisplayChoice::none;
    }
    if (choice == DisplayChoice::automatic) choice = on_terminal ? DisplayChoice::terminal : DisplayChoice::none;
    if (choice == DisplayChoice::terminal) return make_terminal_display(stdout, colour_depth_from_environment());
    return make_null_display();
}

} // namespace

// Returns 0 after help or version, 2 for bad options or an unusable frames directory, otherwise
// the program's own status.
int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)())
{
    const ParsedOptions parsed = parse_platform_options(argc, argv);
    switch (parsed.action) {
    case ParsedOptions::Action::help:
        std::fputs(usage_text(info.name, info.purpose).c_str(), stdout);
        return 0;
    case ParsedOptions::Action::version:
        std::printf("%s %s\n", info.name, PROJECT_VERSION);
        return 0;
    case ParsedOptions::Action::error:
        std::fprintf(stderr, "%s: %s\n", info.name, parsed.error.c_str());
        std::fputs(usage_text(info.name, info.purpose).c_str(), stderr);
        return 2;
    case ParsedOptions::Action::run:
        break;
    }

    // Prepared before any display is made, so a failure here returns with the terminal untouched.
    std::optional<FrameRecorder> frames;
    if (parsed.options.frames_directory) {
        frames.emplace(*parsed.options.frames_directory);
        std::string error;
        if (!frames->prepare(error)) {
            std::fprintf(stderr, "%s: cannot keep frames in %s\n", info.name, error.c_str());
            return 2;
        }
    }

    terminal::install_restore_handlers();
    Machine machine(Console(STDIN_FILENO, stdout, info.name), choose_display(info.name, parsed.options.display),
                    std::move(frames));
    // The program takes no arguments and the machine is a local here, so the pointer is set just
    // for the call and cleared before the machine is destroyed.
    set_machine(&machine);
    const int status = program();
    set_machine(nullptr);
    std::fflush(stdout);
    return status;
}

} // namespace pc
