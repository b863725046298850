// The displays a build offers, as a table of {name, open}: the start-up
// opens the one asked for by --display, or by default the first in the
// table that opens.  A new display is a door of its own and one row here.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "pc/console_terminal.h"
#include "pc/display.h"
#include "pc/input_device.h"
#include "pc/options.h"
#include "pc/startup/program.h"

namespace pc {

struct DisplayRequest {
    const ProgramInfo& info;
    const PlatformOptions& options;
    // The display is to be the whole console, if it can.
    bool whole_console = false;
    // Named by --display, rather than tried in the table's order.
    bool asked = false;
};

struct OpenedDisplay {
    std::unique_ptr<Display> display; // null: it cannot be opened here
    std::string why_not;              // then why, one line; empty when not even tried
    // Keys and mouse the display brings beside its own input(), for a
    // program that needs them (the terminal's reports).
    std::unique_ptr<InputDevice> input;
    // The display took the whole console.
    bool whole_console = false;
    // Why a program that needs a mouse finds none on this display.
    std::string no_mouse;
};

struct DisplayEntry {
    const char* name;
    OpenedDisplay (*open)(const DisplayRequest&);
    // Whether it can be the whole console (--console=window).
    bool holds_console = false;
    // Tried by default without a word when it does not open (a desktop
    // that is not there is no news).
    bool quiet_by_default = false;
};

// The display that shows nothing; the screen lives in memory only.
OpenedDisplay open_no_display(const DisplayRequest& request);

// What a build brings to the start-up besides its displays.
struct StartupDoors {
    std::span<const DisplayEntry> displays;
    // A value of an option that the build's doors name (a terminal's way
    // of drawing) which none of them knows: the line of the usage error,
    // or empty.
    std::string (*unknown_value)(const PlatformOptions& options) = nullptr;
    // An option this build cannot honour: the line that refuses it, or empty.
    std::string (*refuse)(const PlatformOptions& options) = nullptr;
    // Drive A:'s and C:'s directories unless the options name them; empty
    // with the reason in error when there is none.
    std::filesystem::path (*disk_directory)(std::string& error) = nullptr;
    std::filesystem::path (*target_directory)(std::string& error) = nullptr;
    // The terminal the console runs in (its raw mode, its clearing); null
    // where there is none to set.
    std::unique_ptr<ConsoleTerminal> (*console_terminal)() = nullptr;
    // Called once before the first display is tried.
    void (*before_displays)() = nullptr;
};

// The one start-up: options, outputs, drives, display, machine, program.
int start_program(const ProgramInfo& info, int argc, char** argv, int (*program)(), const StartupDoors& doors);

} // namespace pc
