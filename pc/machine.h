// The emulated PC that both programs run on: console, screen with its
// drawing state, display and frame recorder.  Programs reach it through
// pc::machine() from their own thin service layers.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "pc/canvas.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/png_frame.h"
#include "pc/screen.h"

namespace pc {

inline constexpr int graphics_mode = 19;
inline constexpr int startup_mode = -1;

class Machine {
public:
    Machine(Console console, std::unique_ptr<Display> display, std::optional<FrameRecorder> frames = std::nullopt);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Console& console() { return console_; }
    Screen& screen() { return screen_; }
    Canvas& canvas() { return canvas_; }

    // 19 enters mode 19 (every pixel 0, the default palette); any other
    // mode returns to the text screen, cleared when it is a terminal.
    void set_video_mode(int mode);
    bool in_graphics() const { return graphics_; }

    // Waits for one key; in mode 19 the screen is saved as a frame (when it
    // changed) and presented first.  -1 at the end of the input.
    int get_key(bool echo);

private:
    void before_input();

    Console console_;
    std::unique_ptr<Display> display_;
    std::optional<FrameRecorder> frames_;
    Screen screen_;
    Canvas canvas_{screen_};
    bool graphics_ = false;
};

// The machine the program runs on; set by run_program (or by a test).
Machine& machine();
void set_machine(Machine* machine);

struct ProgramInfo {
    const char* name;    // "plot3d"
    const char* purpose; // one line for --help
};

// Reads the platform's options, builds the machine, runs the program and
// returns its exit status.  The program itself never sees the options.
int run_program(const ProgramInfo& info, int argc, char** argv, int (*program)());

} // namespace pc
