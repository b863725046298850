// The start of either program: the platform's options, the display and the
// machine, then the program itself, which never sees the options.
#pragma once

namespace pc {

struct ProgramInfo {
    const char* name;    // "plot3d"
    const char* purpose; // one line for --help
    // The installer works on DOS drives (--source, --target, --mount) and
    // needs its display: one asked for that cannot be opened makes mode 19
    // unavailable.  The plotter instead falls back to the next display.
    bool uses_drives = false;
};

// Reads the options, builds the machine, runs the program and returns its
// exit status.
int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)());

} // namespace pc
