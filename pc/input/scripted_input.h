// An input device that plays a parsed input script to the program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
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
// click is a press seen by one read and a release seen by the next.
//
// Once the script has run out, or is stuck because the program keeps
// reading only the other device, a message goes to `errors` and the device
// acts as a closed window: Esc from every key read, buttons up.
class ScriptedInput : public InputDevice {
public:
    explicit ScriptedInput(std::vector<ScriptEvent> events, std::FILE* errors = stderr);

    std::optional<KeyPress> poll_key() override;
    MouseState read_mouse() override;
    bool has_mouse() const override { return true; }

    bool ended() const { return ended_; }

private:
    const ScriptEvent* next() const;
    // True when the script has nothing more to give; reports why, once.
    bool check_end();
    void count_stuck_read(const char* waited_for);
    void end(const char* message);
    void advance();

    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    std::FILE* errors_;
    MouseState mouse_;
    bool ended_ = false;
    int stuck_reads_ = 0;
};

} // namespace pc::input
