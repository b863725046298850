// The browser build's start-up: the page as its one display, keyboard and
// console with the text screen; for the installer the sample disk as A:
// and the browser's own drive as C:.  The rest is the one start-up of
// pc/startup/.
#include "pc/startup/program.h"

#include <emscripten.h>

#include <cstdio>

#include "pc/startup/displays.h"
#include "pc/web/web_display.h"

namespace {

// Where the page keeps the drives in emscripten's file system: /A holds
// the disk the build preloads, /C is kept in IndexedDB by the page.
std::filesystem::path disk_directory(std::string&) { return "/A"; }
std::filesystem::path target_directory(std::string&) { return "/C"; }

EM_JS(void, page_program_ended, (int status), { Module.web.programEnded(status); });

// The page is the whole console: lines and keys are typed there, and its
// canvas shows the text screen.
pc::OpenedDisplay open_page(const pc::DisplayRequest&)
{
    pc::OpenedDisplay opened;
    opened.display = pc::make_web_display();
    opened.whole_console = true;
    return opened;
}

constexpr pc::DisplayEntry web_displays[] = {
    {"page", open_page, true},
};

// What a browser tab cannot do: save PNG frames (no libpng here), draw on
// a terminal, or leave the console in one.
std::string refuse_in_browser(const pc::PlatformOptions& options)
{
    if (options.frames_directory) return "--frames: the browser build saves no frames";
    if (options.terminal_graphics) return "--terminal-graphics: the browser build has no terminal";
    if (options.console == pc::ConsoleChoice::terminal) return "--console=terminal: the browser build has no terminal";
    if (options.window_size) return "--window-size: the browser build has no window of its own";
    if (options.fullscreen) return "--fullscreen: the browser build has no window of its own";
    return {};
}

} // namespace

namespace pc {

int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)())
{
    StartupDoors doors;
    doors.displays = web_displays;
    doors.refuse = refuse_in_browser;
    doors.disk_directory = disk_directory;
    doors.target_directory = target_directory;
    const int status = start_program(info, argc, argv, program, doors);
    std::fflush(stdout);
    std::fflush(stderr);
    page_program_ended(status);
    return status;
}

} // namespace pc
