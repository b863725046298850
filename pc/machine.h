// The emulated PC that both programs run on: console, screen with its
// drawing state, display, keys and mouse, speaker, frame recorder and trace.
// Programs reach it through pc::machine() from their own thin service
// layers.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/canvas.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/input_device.h"
#include "pc/png_frame.h"
#include "pc/keyboard_console.h"
#include "pc/screen.h"
#include "pc/text_screen.h"
#include "pc/trace.h"

namespace pc {

namespace dos {
class Drives;
class FileServices;
} // namespace dos
namespace input {
class SessionRecorder;
} // namespace input

inline constexpr int graphics_mode = 19;
inline constexpr int text_mode = 3;
inline constexpr int startup_mode = -1;

class Machine {
public:
    Machine(Console console, std::unique_ptr<Display> display, std::optional<FrameRecorder> frames = std::nullopt);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Fittings that only some runs have.
    // A script's console lines and keys serve the console too, whether it
    // is the terminal's or the display's.
    void set_input(std::unique_ptr<InputDevice> input);
    void set_trace(std::unique_ptr<Trace> trace) { trace_ = std::move(trace); }
    // Writes every key and mouse change the program takes as a script.
    void set_recorder(std::unique_ptr<input::SessionRecorder> recorder);
    // False when the display asked for cannot be opened: mode 19 cannot be shown.
    void set_display_available(bool available) { display_available_ = available; }
    // The console is the display's: its lines and keys are typed there and
    // the display shows the text screen.
    void move_console_to_display();
    bool console_on_display() const { return console_keys_ != nullptr; }
    // DOS drives and the path the program was started under (A:\INSTALL.EXE).
    void set_drives(std::unique_ptr<dos::Drives> drives, std::string program_path);

    Console& console() { return console_; }
    // Null when the program has no drives.
    dos::FileServices* files() { return files_.get(); }
    const std::string& program_path() const { return program_path_; }
    Screen& screen() { return screen_; }
    const TextScreen& text_screen() const { return text_screen_; }
    Canvas& canvas() { return canvas_; }

    // 19 enters mode 19 (every pixel 0, the default palette); any other
    // mode returns to the text screen, cleared, and clears the terminal
    // when the console is one and mode 19 was on.
    void set_video_mode(int mode);
    bool in_graphics() const { return graphics_; }
    int video_mode() const { return graphics_ ? graphics_mode : text_mode; }
    bool can_show_graphics() const { return display_available_; }

    // Waits for one key on the console; in mode 19 the screen is saved as a
    // frame (when it changed) and presented first.  -1 at the end of input.
    int get_key(bool echo);
    // Drops the console's buffered, unread input, the scan code of an
    // extended key whose 0 was read included.
    void discard_input();

    // Keyboard and mouse as a polling program reads them; both return at
    // once.  Without an input device there are no keys and no mouse.
    std::optional<KeyPress> poll_key();
    MouseState read_mouse();
    bool has_mouse() const
    {
        const InputDevice* device = input_device();
        return device && device->has_mouse();
    }
    void set_mouse_visible(bool visible);
    bool mouse_visible() const { return mouse_visible_; }

    // The speaker: a tone of frequency hertz for ticks of the PC clock
    // (18.2 a second); returns when it has ended.
    void tone(int frequency, int ticks);

    // Lets the display present and answer its desktop during long work.
    void keep_alive();

    // The program has ended: with the console on the display, the display
    // keeps the last text screen until the user dismisses it.  Once only.
    void end_of_run();

    void trace(std::string_view line)
    {
        if (trace_) trace_->line(line);
    }
    bool tracing() const { return trace_ != nullptr; }

private:
    void before_input();
    std::optional<MouseState> pointer() const;
    // The script when there is one, else the display's own keys and mouse.
    InputDevice* input_device() const;
    int echo_key(int key, bool echo);
    void attach_console_input();
    void hold_for_input();
    void show_text();

    Console console_;
    std::unique_ptr<Display> display_;
    std::optional<FrameRecorder> frames_;
    std::unique_ptr<InputDevice> input_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<input::SessionRecorder> recorder_;
    std::unique_ptr<dos::Drives> drives_;
    std::unique_ptr<dos::FileServices> files_;
    std::string program_path_;
    Screen screen_;
    Canvas canvas_{screen_};
    TextScreen text_screen_;
    std::unique_ptr<KeySource> console_keys_;
    bool ended_ = false;
    bool graphics_ = false;
    bool display_available_ = true;
    bool mouse_visible_ = false;
    std::optional<std::uint64_t> presented_generation_;
    std::optional<MouseState> presented_pointer_;
    MouseState mouse_;
    std::optional<int> pending_scan_;
};

// The machine the program runs on; set by run_program (or by a test).
// Inline, since the programs' drawing services reach it for every pixel.
extern Machine* current_machine;
inline Machine& machine() { return *current_machine; }
inline void set_machine(Machine* machine) { current_machine = machine; }

} // namespace pc
