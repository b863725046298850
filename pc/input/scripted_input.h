// An input device that plays an input script to the program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/input/script.h"
#include "pc/input_device.h"

namespace pc::input {

// Reads in a row that find the script waiting for the other device before
// it gives up on the script.
inline constexpr int stuck_read_limit = 100'000;

// Key lines wait for a key read and mouse lines for a mouse read, so the
// script follows the program whatever it polls in between.  One mouse read
// takes the moves up to and including the next press or release, so a
// click is a press seen by one read and a release seen by the next.  Each
// line happens at a moment of its own, as a person's presses do: after one
// device takes a line, the next read of the other device sees nothing new,
// unless the first device is read again before it.
//
// Console lines wait for the console to read a line; a key line takes the
// moment of a line too.  A console read that finds a key or mouse line
// next is stuck at once, since nothing else is read while it waits.
//
// A read waits for a new line of a live script (a FIFO written a line at a
// time) only when it needs one: a read of a device whose moment has passed,
// or the rest of a mouse read after its first line, never does.
//
// Once the script has run out, or is stuck because the program keeps
// reading only the other device, or a line read during the run is bad, a
// message goes to `errors` and the device acts as a closed window: Esc from
// every key read, buttons up, and the end of input for the console.
class ScriptedInput : public InputDevice {
public:
    explicit ScriptedInput(std::vector<ScriptEvent> events, std::FILE* errors = stderr);
    // Plays a script as it is read.
    explicit ScriptedInput(OpenedScript script, std::FILE* errors = stderr);

    std::optional<KeyPress> poll_key() override;
    MouseState read_mouse() override;
    bool has_mouse() const override { return true; }
    bool ended() const override { return ended_; }
    // From the first console line the script holds on (for a file, from its
    // start): a script without any leaves the console to standard input.
    bool gives_lines() const override { return gives_lines_; }
    std::optional<std::string> read_line() override;

private:
    enum class Device { none, keyboard, mouse };

    // The line the next read takes; reads one from the script when none is
    // held, waiting for it only when `wait`.
    const ScriptEvent* next(bool wait = false);
    // True when the script has nothing more to give; reports why, once.
    bool check_end(bool wait);
    void count_stuck_read(const char* waited_for);
    void end(const std::string& message);
    void advance();
    // Whether this read of `device` must see nothing new; notes the read.
    bool held_back(Device device);

    std::deque<ScriptEvent> events_;
    std::unique_ptr<ScriptReader> reader_;
    std::FILE* errors_;
    MouseState mouse_;
    bool ended_ = false;
    bool gives_lines_ = false;
    int stuck_reads_ = 0;
    Device held_ = Device::none; // the device whose next read sees nothing new
};

} // namespace pc::input
