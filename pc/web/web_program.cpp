// The start of either program in the browser: the same options as natively
// (from the page's Module.arguments), the page as display, keyboard and
// console with the text screen, and for the installer the sample disk as A: and the browser's
// own drive as C:.
#include "pc/startup/program.h"

#include <emscripten.h>

#include <cstdio>
#include <unistd.h>

#include "pc/dos/dos_files.h"
#include "pc/input/scripted_input.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "pc/web/web_display.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace {

// Where the page keeps the drives in emscripten's file system: /A holds
// the disk the build preloads, /C is kept in IndexedDB by the page.
constexpr const char* disk_directory = "/A";
constexpr const char* target_directory = "/C";

EM_JS(void, page_program_ended, (int status), { Module.web.programEnded(status); });

} // namespace

namespace pc {

int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)())
{
    const ParsedOptions parsed = parse_platform_options(argc, argv, info.uses_drives);
    if (parsed.action != ParsedOptions::Action::run) {
        if (parsed.action == ParsedOptions::Action::version) std::printf("%s %s\n", info.name, PROJECT_VERSION);
        else std::fputs(usage_text(info.name, info.purpose, info.uses_drives).c_str(), stdout);
        std::fflush(stdout);
        page_program_ended(parsed.action == ParsedOptions::Action::error ? 2 : 0);
        return 2;
    }
    const PlatformOptions& options = parsed.options;

    Machine machine(Console(STDIN_FILENO, stdout, info.name), make_web_display());
    if (options.input_script) {
        input::ParsedScript script = input::load_input_script(*options.input_script);
        if (script.ok()) machine.set_input(std::make_unique<input::ScriptedInput>(std::move(script.events)));
    }
    if (info.uses_drives) {
        auto drives = std::make_unique<dos::Drives>();
        drives->mount('A', options.source_directory.value_or(disk_directory));
        drives->mount('C', options.target_directory.value_or(target_directory));
        for (const auto& [letter, directory] : options.mounts) drives->mount(letter, directory);
        machine.set_drives(std::move(drives), "A:\\INSTALL.EXE");
    }
    set_machine(&machine);
    // The page is the whole console: lines and keys are typed there, and
    // its canvas shows the text screen.
    machine.move_console_to_display();
    const int status = program();
    machine.end_of_run();
    set_machine(nullptr);
    std::fflush(stdout);
    page_program_ended(status);
    return status;
}

} // namespace pc
