// The start of either program: options, the display, the machine.
#include "pc/startup/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "pc/dos/dos_files.h"
#include "pc/input/recorder.h"
#include "pc/input/scripted_input.h"
#include "pc/lost_output.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "pc/terminal/restore.h"
#include "pc/terminal/display.h"
#include "pc/terminal/input.h"
#include "pc/startup/memory_reserve.h"
#include "pc/startup/output_checks.h"
#include "pc/startup/terminal_loader.h"
#include "pc/startup/window_loader.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace pc {
namespace {

struct DisplayPick {
    std::unique_ptr<Display> display;
    bool available = true;
    // The terminal display's picture, for the terminal's mouse.
    std::shared_ptr<terminal::Placement> placement;
    // The window is the whole console.
    bool console = false;
};

namespace fs = std::filesystem;

// A: is the installation disk, by default the program's own directory,
// and write-protected; C: the target, by default the current directory.
// Null, with a line in `error`, when a directory cannot be used.
std::unique_ptr<dos::Drives> mount_drives(const PlatformOptions& options, std::string& error)
{
    auto drives = std::make_unique<dos::Drives>();
    std::error_code no_exe, no_current;
    fs::path own_directory = fs::read_symlink("/proc/self/exe", no_exe).parent_path();
    fs::path current = fs::current_path(no_current);
    if (no_exe) own_directory = current;
    const bool needs_current = !options.target_directory || (!options.source_directory && no_exe);
    if (needs_current && no_current) {
        error = "cannot find the current directory: " + no_current.message();
        return nullptr;
    }
    try {
        drives->mount('A', options.source_directory ? fs::path(*options.source_directory) : own_directory,
                      dos::Protection::write_protected);
        drives->mount('C', options.target_directory ? fs::path(*options.target_directory) : current);
        for (const auto& [letter, directory] : options.mounts) drives->mount(letter, directory);
    } catch (const std::system_error& refused) {
        error = std::string("cannot use ") + refused.what();
        return nullptr;
    }
    return drives;
}

std::unique_ptr<InputDevice> choose_input(const ProgramInfo& info, const PlatformOptions& options,
                                          const DisplayPick& display, std::string& error)
{
    if (options.input_script) {
        input::OpenedScript script = input::open_input_script(*options.input_script);
        if (!script.reader) {
            error = *options.input_script + ": " + script.error;
            return nullptr;
        }
        return std::make_unique<input::ScriptedInput>(std::move(script));
    }
    // The plotter reads its keys from the console; the installer polls a
    // keyboard and a mouse, which a terminal can give it.
    if (info.uses_drives && display.placement)
        return terminal::make_terminal_input(STDIN_FILENO, terminal::terminal_reports_mouse(), display.placement);
    return nullptr;
}

// The terminal display's picture, whose module is loaded only here, when
// that display is chosen; null with the reason when the terminal cannot
// show one.
terminal::OpenPicture terminal_picture(std::string& why_not)
{
    if (isatty(STDOUT_FILENO) != 1) why_not = "standard output is not a terminal";
    else if (!terminal::can_draw()) why_not = "this terminal cannot show a picture";
    else return load_terminal_picture(why_not);
    return nullptr;
}

// Default: a window when one can be opened, else the terminal when both
// ends of the console are terminals, else nothing.  A display asked for
// that cannot be opened is unavailable to the installer, which then reports
// that mode 19 is missing; the plotter goes on with the next choice.
// With console_in_window, a window that opens is the whole console.
DisplayPick choose_display(const ProgramInfo& info, DisplayChoice choice, TerminalGraphics graphics,
                           bool console_in_window)
{
    const bool on_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    std::string why_not;
    if (choice == DisplayChoice::window || choice == DisplayChoice::automatic) {
        if (auto window = load_window_display(info.name, console_in_window, why_not))
            return {std::move(window), true, nullptr, console_in_window};
    }
    const DisplayChoice asked = choice;
    terminal::OpenPicture picture = nullptr;
    if (choice == DisplayChoice::terminal) picture = terminal_picture(why_not);
    else if (choice != DisplayChoice::window) why_not.clear();
    // By default, and for the plotter without the window it asked for, the
    // terminal where it can show the picture.
    if (choice == DisplayChoice::automatic || (choice == DisplayChoice::window && !info.uses_drives)) {
        if (on_terminal && terminal::can_draw()) {
            std::string no_picture;
            picture = terminal_picture(no_picture);
            if (!picture && why_not.empty()) why_not = no_picture;
        }
        choice = picture ? DisplayChoice::terminal : DisplayChoice::none;
    }
    if (!why_not.empty()) {
        if (info.uses_drives && asked != DisplayChoice::automatic) {
            if (asked == DisplayChoice::terminal) std::fprintf(stderr, "%s: %s\n", info.name, why_not.c_str());
            return {make_null_display(), false, nullptr, false};
        }
        if (!picture) choice = DisplayChoice::none;
        std::fprintf(stderr, "%s: %s; %s\n", info.name, why_not.c_str(),
                     choice == DisplayChoice::none ? "showing nothing" : "using the terminal");
    }
    if (choice == DisplayChoice::terminal) {
        terminal::DisplaySettings settings;
        settings.graphics = graphics;
        settings.mouse_reports = info.uses_drives && terminal::terminal_reports_mouse();
        // The terminal answers questions on its input, which must be ours.
        if (on_terminal) settings.answers_fd = STDIN_FILENO;
        auto placement = std::make_shared<terminal::Placement>();
        return {terminal::make_terminal_display(stdout, settings, placement, picture), true, placement, false};
    }
    return {make_null_display(), true, nullptr, false};
}

// Descriptors 0 to 2 that the program was started without are opened on
// /dev/null, so that no file it opens later becomes its standard output.
void open_missing_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

// Standard output on every way out: a normal end checks it in run_program,
// an end through exit() (whose status already says it failed) here.
extern "C" void check_output_at_exit() { check_standard_output(); }

int run(const ProgramInfo& info, int argc, char** argv, int (*program)());

// A terminal, a pipe or a file: a console that someone or something
// types into.  Anything else (/dev/null, as a desktop's launcher gives,
// or nothing at all) leaves the window to be the console.
bool input_is_a_console()
{
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0) return false;
    return isatty(STDIN_FILENO) == 1 || S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode);
}

// Whether the console is to be the window's: asked for, or by default
// when standard input is no console.  Asked for with a display other than
// the window, it cannot be.
bool console_in_window(const PlatformOptions& options, std::string& error)
{
    if (options.console == ConsoleChoice::terminal) return false;
    const bool window_possible =
        options.display == DisplayChoice::window || options.display == DisplayChoice::automatic;
    if (options.console == ConsoleChoice::window) {
        if (!window_possible) error = "--console=window needs --display=window";
        return window_possible;
    }
    return window_possible && !input_is_a_console();
}

// Whatever way the program ends, by returning or through exit(), the window
// that is its console keeps the last text screen until it is dismissed.
void end_of_run()
{
    if (current_machine) current_machine->end_of_run();
}

} // namespace

int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)())
{
    if (!keep_memory_for_running_out()) {
        std::fprintf(stderr, "%s: out of memory\n", info.name);
        return 4;
    }
    open_missing_standard_streams();
    set_lost_output_program(info.name);
    std::atexit(check_output_at_exit);
    int status = 0;
    try {
        status = run(info, argc, argv, program);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", info.name);
        return 4;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", info.name, failure.what());
        return 2;
    }
    check_standard_output();
    return status == 0 && output_was_lost() ? 1 : status;
}

namespace {

int run(const ProgramInfo& info, int argc, char** argv, int (*program)())
{
    const ParsedOptions parsed = parse_platform_options(argc, argv, info.uses_drives);
    const std::string usage = usage_text(info.name, info.purpose, info.uses_drives);
    switch (parsed.action) {
    case ParsedOptions::Action::help:
        std::fputs(usage.c_str(), stdout);
        return 0;
    case ParsedOptions::Action::version:
        std::printf("%s %s\n", info.name, PROJECT_VERSION);
        return 0;
    case ParsedOptions::Action::error:
        std::fprintf(stderr, "%s: %s\n", info.name, parsed.error.c_str());
        std::fputs(usage.c_str(), stderr);
        return 2;
    case ParsedOptions::Action::run:
        break;
    }
    const PlatformOptions& options = parsed.options;
    if (const std::string refused = check_outputs(options, info.uses_drives); !refused.empty()) {
        std::fprintf(stderr, "%s: %s\n", info.name, refused.c_str());
        return 2;
    }

    std::optional<FrameRecorder> frames;
    if (options.frames_directory) {
        frames.emplace(*options.frames_directory);
        std::string error;
        if (!frames->prepare(error)) {
            std::fprintf(stderr, "%s: cannot keep frames in %s\n", info.name, error.c_str());
            return 2;
        }
    }
    std::unique_ptr<Trace> trace;
    if (options.trace_file) {
        std::FILE* file = std::fopen(options.trace_file->c_str(), "w");
        if (!file) {
            std::fprintf(stderr, "%s: cannot write the trace %s: %s\n", info.name, options.trace_file->c_str(),
                         std::strerror(errno));
            return 2;
        }
        trace = std::make_unique<Trace>(file);
    }

    std::unique_ptr<input::SessionRecorder> recorder;
    if (options.record_file) {
        std::FILE* file = std::fopen(options.record_file->c_str(), "w");
        if (!file) {
            std::fprintf(stderr, "%s: cannot write the recording %s: %s\n", info.name, options.record_file->c_str(),
                         std::strerror(errno));
            return 2;
        }
        auto log = std::make_shared<Trace>(file, OutputStream::record, "cannot write the recording");
        recorder = std::make_unique<input::SessionRecorder>([log](std::string_view line) { log->line(line); });
    }

    if (info.uses_drives) {
        std::vector<std::string> directories;
        if (options.source_directory) directories.push_back(*options.source_directory);
        if (options.target_directory) directories.push_back(*options.target_directory);
        for (const auto& mount : options.mounts) directories.push_back(mount.second);
        for (const auto& directory : directories) {
            std::error_code failure;
            if (!fs::is_directory(directory, failure)) {
                std::fprintf(stderr, "%s: %s is not a directory\n", info.name, directory.c_str());
                return 2;
            }
        }
    }

    // Before the terminal is touched, so a failure leaves it as it was.
    std::unique_ptr<dos::Drives> drives;
    if (info.uses_drives) {
        std::string error;
        drives = mount_drives(options, error);
        if (!drives) {
            std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
            return 2;
        }
    }

    std::string error;
    const bool console_wanted_in_window = console_in_window(options, error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        return 2;
    }
    terminal::install_restore_handlers();
    DisplayPick pick = choose_display(info, options.display, options.terminal_graphics, console_wanted_in_window);
    if (console_wanted_in_window && !pick.console && options.console == ConsoleChoice::window)
        std::fprintf(stderr, "%s: no window for the console; it stays in the terminal\n", info.name);
    std::unique_ptr<InputDevice> input = choose_input(info, options, pick, error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        return 2;
    }
    Machine machine(Console(STDIN_FILENO, stdout, info.name), std::move(pick.display), std::move(frames));
    machine.set_display_available(pick.available);
    machine.set_trace(std::move(trace));
    machine.set_input(std::move(input));
    machine.set_recorder(std::move(recorder));
    if (drives) machine.set_drives(std::move(drives), "A:\\INSTALL.EXE");
    set_machine(&machine);
    // The machine is gone for end_of_run() however this returns, an
    // exception included.
    struct Uninstall {
        ~Uninstall() { set_machine(nullptr); }
    } uninstall;
    if (pick.console) {
        machine.move_console_to_display();
        static const bool registered = std::atexit(end_of_run) == 0;
        (void)registered;
    }
    const int status = program();
    end_of_run();
    return status;
}

} // namespace
} // namespace pc
