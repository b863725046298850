// The native build's start-up: its displays (a window, the terminal, none),
// the drives beside the program and in the current directory, and the
// console's terminal.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "pc/startup/displays.h"
#include "pc/startup/terminal_loader.h"
#include "pc/startup/window_loader.h"
#include "pc/terminal/console_terminal.h"
#include "pc/terminal/graphics_choice.h"
#include "pc/terminal/restore.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// By default a window when one can be opened, else the terminal when both
// ends of the console are terminals, else nothing.
constexpr DisplayEntry native_displays[] = {
    {"window", open_window, true, true},
    {"terminal", open_terminal},
    {"none", open_no_display},
};

std::string unknown_native_value(const PlatformOptions& options)
{
    if (options.terminal_graphics && !terminal::graphics_named(*options.terminal_graphics))
        return "unknown terminal graphics '" + *options.terminal_graphics + "'";
    return {};
}

fs::path current_directory(std::string& error)
{
    std::error_code failure;
    fs::path current = fs::current_path(failure);
    if (failure) error = "cannot find the current directory: " + failure.message();
    return current;
}

// The directory that holds the program, else the current one.
fs::path own_directory(std::string& error)
{
    std::error_code failure;
    const fs::path program = fs::read_symlink("/proc/self/exe", failure);
    if (failure) return current_directory(error);
    return program.parent_path();
}

std::unique_ptr<ConsoleTerminal> console_terminal() { return terminal::make_console_terminal(); }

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

} // namespace

int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)())
{
    open_missing_standard_streams();
    // The name it was started as, as a command's messages give it; a
    // pointer into argv[0], since nothing may be allocated before the
    // start-up keeps memory for running out.
    ProgramInfo started = info;
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        const char* invoked = slash ? slash + 1 : argv[0];
        if (*invoked) started.started_as = invoked;
    }
    StartupDoors doors;
    doors.displays = native_displays;
    doors.unknown_value = unknown_native_value;
    doors.disk_directory = own_directory;
    doors.target_directory = current_directory;
    doors.console_terminal = console_terminal;
    doors.before_displays = terminal::install_restore_handlers;
    return start_program(started, argc, argv, program, doors);
}

} // namespace pc
