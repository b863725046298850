// The one start of either program, in every build: the options, the
// outputs, the drives, the display from the build's table, the machine,
// then the program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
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
#include "pc/startup/displays.h"
#include "pc/startup/memory_reserve.h"
#include "pc/startup/output_checks.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace pc {
namespace {

namespace fs = std::filesystem;

// The name its help and messages give.
const char* shown_name(const ProgramInfo& info) { return info.started_as ? info.started_as : info.name; }

// A usage error: the line, then where the help is, on standard error,
// status 2.
int usage_error(const ProgramInfo& info, const std::string& error)
{
    const char* name = shown_name(info);
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name, error.c_str(), name);
    return 2;
}

int refuse(const ProgramInfo& info, const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", shown_name(info), error.c_str());
    return 2;
}

const DisplayEntry* display_named(const StartupDoors& doors, const std::string& name)
{
    for (const DisplayEntry& entry : doors.displays)
        if (name == entry.name) return &entry;
    return nullptr;
}

// A: is the installation disk, by default the program's own directory,
// and write-protected; C: the target.  Null, with a line in `error`,
// when a directory cannot be used.
std::unique_ptr<dos::Drives> mount_drives(const PlatformOptions& options, const StartupDoors& doors,
                                          std::string& error)
{
    const fs::path disk = options.source_directory ? fs::path(*options.source_directory) : doors.disk_directory(error);
    if (disk.empty()) return nullptr;
    const fs::path target =
        options.target_directory ? fs::path(*options.target_directory) : doors.target_directory(error);
    if (target.empty()) return nullptr;
    auto drives = std::make_unique<dos::Drives>();
    try {
        drives->mount('A', disk, dos::Protection::write_protected);
        drives->mount('C', target);
        for (const auto& [letter, directory] : options.mounts) drives->mount(letter, directory);
    } catch (const std::system_error& refused) {
        error = std::string("cannot use ") + refused.what();
        return nullptr;
    }
    return drives;
}

// A terminal, a pipe or a file: a console that someone or something
// types into.  Anything else (/dev/null, as a desktop's launcher gives,
// or nothing at all) leaves the window to be the console.
bool input_is_a_console()
{
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0) return false;
    return isatty(STDIN_FILENO) == 1 || S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode);
}

// Whether the console is to be the display's: asked for, or by default
// when standard input is no console.  Asked for with a display that
// cannot hold it, it cannot be.
bool console_on_display(const PlatformOptions& options, const StartupDoors& doors, std::string& error)
{
    if (options.console == ConsoleChoice::terminal) return false;
    bool possible = false;
    for (const DisplayEntry& entry : doors.displays)
        if (!options.display || *options.display == entry.name) possible = possible || entry.holds_console;
    if (options.console == ConsoleChoice::window) {
        if (!possible) error = "--console=window needs --display=window";
        return possible;
    }
    return possible && !input_is_a_console();
}

struct ChosenDisplay {
    OpenedDisplay opened;
    bool available = true;
    // Displays tried by default that did not open, said only when the
    // program then finds no mouse.
    std::vector<std::string> quiet_failures;
};

// The display asked for, or by default the first of the table that opens.
// One asked for that cannot be opened is unavailable to a program with a
// strict display, which then finds mode 19 missing; any other goes on with
// the displays after it in the table and says so.
ChosenDisplay choose_display(const ProgramInfo& info, const PlatformOptions& options, const StartupDoors& doors,
                             bool whole_console)
{
    ChosenDisplay chosen;
    auto next = doors.displays.begin();
    // The one failure said with the display used instead.
    std::string failure;
    if (options.display) {
        const DisplayEntry* asked = display_named(doors, *options.display);
        chosen.opened = asked->open({info, options, whole_console, true});
        if (chosen.opened.display) return chosen;
        if (info.strict_display) {
            if (!chosen.opened.why_not.empty())
                std::fprintf(stderr, "%s: %s\n", shown_name(info), chosen.opened.why_not.c_str());
            chosen.opened = open_no_display({info, options, false, false});
            chosen.available = false;
            return chosen;
        }
        failure = chosen.opened.why_not;
        next = doors.displays.begin() + (asked - doors.displays.data()) + 1;
    }
    const DisplayEntry* used = nullptr;
    for (; next != doors.displays.end() && !used; ++next) {
        chosen.opened = next->open({info, options, whole_console, false});
        if (chosen.opened.display) used = &*next;
        else if (chosen.opened.why_not.empty()) continue;
        else if (next->quiet_by_default) chosen.quiet_failures.push_back(chosen.opened.why_not);
        else if (failure.empty()) failure = chosen.opened.why_not;
    }
    if (!used) chosen.opened = open_no_display({info, options, false, false});
    if (!failure.empty()) {
        const bool shows = used && used->open != open_no_display;
        std::fprintf(stderr, "%s: %s; %s\n", shown_name(info), failure.c_str(),
                     shows ? ("using the " + std::string(used->name)).c_str() : "showing nothing");
    }
    return chosen;
}

// Standard output on every way out: a normal end checks it in
// start_program, an end through exit() (whose status already says it
// failed) here.
extern "C" void check_output_at_exit() { check_standard_output(); }

// Whatever way the program ends, by returning or through exit(), the
// display that is its console keeps the last text screen until it is
// dismissed.
void end_of_run()
{
    if (current_machine) current_machine->end_of_run();
}

int run(const ProgramInfo& info, int argc, char** argv, int (*program)(), const StartupDoors& doors)
{
    const ParsedOptions parsed = parse_platform_options(argc, argv, info.needs_drives);
    switch (parsed.action) {
    case ParsedOptions::Action::help: {
        // A --source given before --help is the default of a start that
        // gives its own disk first (the installed zed3d-install).
        const UsageFacts facts{info.needs_drives, info.needs_mouse,
                               parsed.options.source_directory.value_or(std::string())};
        std::fputs(usage_text(shown_name(info), info.purpose, facts).c_str(), stdout);
        return 0;
    }
    case ParsedOptions::Action::version:
        std::printf("%s %s\n", shown_name(info), PROJECT_VERSION);
        return 0;
    case ParsedOptions::Action::error:
        return usage_error(info, parsed.error);
    case ParsedOptions::Action::run:
        break;
    }
    const PlatformOptions& options = parsed.options;
    if (options.display && !display_named(doors, *options.display))
        return usage_error(info, "unknown display '" + *options.display + "'");
    if (doors.unknown_value) {
        const std::string unknown = doors.unknown_value(options);
        if (!unknown.empty()) return usage_error(info, unknown);
    }
    if (doors.refuse) {
        const std::string refused = doors.refuse(options);
        if (!refused.empty()) return refuse(info, refused);
    }
    if (const std::string refused = check_outputs(options, info.needs_drives); !refused.empty())
        return refuse(info, refused);

    // A size with nowhere to write its frames would be ignored unseen.
    if (options.frame_size && !options.frames_directory) return refuse(info, "--frame-size needs --frames=DIR");
    std::optional<FrameRecorder> frames;
    if (options.frames_directory) {
        frames.emplace(*options.frames_directory, options.frame_size);
        std::string error;
        if (!frames->prepare(error)) return refuse(info, "cannot keep frames in " + error);
    }
    std::unique_ptr<Trace> trace;
    if (options.trace_file) {
        std::FILE* file = std::fopen(options.trace_file->c_str(), "w");
        if (!file)
            return refuse(info, "cannot write the trace " + *options.trace_file + ": " + std::strerror(errno));
        trace = std::make_unique<Trace>(file);
    }
    std::unique_ptr<input::SessionRecorder> recorder;
    if (options.record_file) {
        std::FILE* file = std::fopen(options.record_file->c_str(), "w");
        if (!file)
            return refuse(info, "cannot write the recording " + *options.record_file + ": " + std::strerror(errno));
        auto log = std::make_shared<Trace>(file, OutputStream::record, "cannot write the recording");
        recorder = std::make_unique<input::SessionRecorder>([log](std::string_view line) { log->line(line); });
    }

    // Before the terminal is touched, so a failure leaves it as it was.
    std::unique_ptr<dos::Drives> drives;
    if (info.needs_drives) {
        std::vector<std::string> directories;
        if (options.source_directory) directories.push_back(*options.source_directory);
        if (options.target_directory) directories.push_back(*options.target_directory);
        for (const auto& mount : options.mounts) directories.push_back(mount.second);
        for (const auto& directory : directories) {
            std::error_code failure;
            if (!fs::is_directory(directory, failure)) return refuse(info, directory + " is not a directory");
        }
        std::string error;
        drives = mount_drives(options, doors, error);
        if (!drives) return refuse(info, error);
    }
    std::unique_ptr<InputDevice> script_input;
    if (options.input_script) {
        input::OpenedScript script = input::open_input_script(*options.input_script);
        if (!script.reader) return refuse(info, *options.input_script + ": " + script.error);
        script_input = std::make_unique<input::ScriptedInput>(std::move(script));
    }

    std::string error;
    const bool whole_console = console_on_display(options, doors, error);
    if (!error.empty()) return refuse(info, error);
    if (doors.before_displays) doors.before_displays();
    ChosenDisplay chosen = choose_display(info, options, doors, whole_console);
    if (whole_console && !chosen.opened.whole_console && options.console == ConsoleChoice::window)
        std::fprintf(stderr, "%s: no window for the console; it stays in the terminal\n", shown_name(info));
    std::unique_ptr<InputDevice> input = script_input ? std::move(script_input) : std::move(chosen.opened.input);
    if (info.needs_mouse && chosen.available) {
        InputDevice* device = input ? input.get() : chosen.opened.display->input();
        if (!device || !device->has_mouse()) {
            for (const std::string& failure : chosen.quiet_failures)
                std::fprintf(stderr, "%s: %s\n", shown_name(info), failure.c_str());
            std::fprintf(stderr, "%s: no mouse: %s\n", shown_name(info), chosen.opened.no_mouse.c_str());
        }
    }

    Console console(STDIN_FILENO, stdout, shown_name(info));
    if (doors.console_terminal) console.set_terminal(doors.console_terminal());
    Machine machine(std::move(console), std::move(chosen.opened.display), std::move(frames));
    machine.set_display_available(chosen.available);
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
    if (chosen.opened.whole_console) {
        machine.move_console_to_display();
        static const bool registered = std::atexit(end_of_run) == 0;
        (void)registered;
    }
    const int status = program();
    end_of_run();
    return status;
}

} // namespace

OpenedDisplay open_no_display(const DisplayRequest&)
{
    OpenedDisplay opened;
    opened.display = make_null_display();
    opened.no_mouse = "nothing is displayed to point at (--input=FILE plays one)";
    return opened;
}

int start_program(const ProgramInfo& info, int argc, char** argv, int (*program)(), const StartupDoors& doors)
{
    if (!keep_memory_for_running_out()) {
        std::fprintf(stderr, "%s: out of memory\n", shown_name(info));
        return 4;
    }
    set_lost_output_program(shown_name(info));
    std::atexit(check_output_at_exit);
    int status = 0;
    try {
        status = run(info, argc, argv, program, doors);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", shown_name(info));
        return 4;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", shown_name(info), failure.what());
        return 2;
    }
    check_standard_output();
    return status == 0 && output_was_lost() ? 1 : status;
}

} // namespace pc
