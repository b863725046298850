// The start of either program: the platform's options, the display and the
// machine, then the program itself, which never sees the options.
#pragma once

namespace pc {

struct ProgramInfo {
    const char* name;    // "plot3d"; the window's title, and its desktop entry
    const char* purpose; // one line for --help
    // Works on DOS drives (--source, --target, --mount; A: and C:).
    bool needs_drives = false;
    // Polls a keyboard and a mouse: the display's own, when it has them;
    // without one the start-up says why before the program finds none.
    bool needs_mouse = false;
    // A display asked for that cannot be opened makes mode 19 unavailable,
    // where otherwise the next display of the table is taken.
    bool strict_display = false;
    // The name it was started as, which its help and messages give; null:
    // name.  An installed wrapper may start it under another.
    const char* started_as = nullptr;
};

// Reads the options, builds the machine, runs the program and returns its
// exit status.
int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)());

} // namespace pc
