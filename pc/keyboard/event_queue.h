// What a door's events leave for the program to read: typed keys in order
// and the mouse buttons, latched so that a quick click is not lost.  Plain
// bookkeeping, the same for every door, so that it is checked without one.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "pc/input_device.h"

namespace pc::keyboard {

class EventQueue {
public:
    void key(KeyPress press);
    void button(int bit, bool down);
    // Any other event (the mouse moved, the window was exposed), counted
    // only.
    void note() { ++taken_; }

    // Every event so far, so that a reader can tell whether anything
    // happened since it last looked.
    std::uint64_t taken() const { return taken_; }

    std::optional<KeyPress> next_key();
    bool has_key() const { return !keys_.empty(); }
    // The buttons held now and any pressed since the last call: a click
    // whose press and release both came between two reads counts once.
    int take_buttons();

    // A new picture starts with no keys left from the text before it.
    void drop_keys() { keys_.clear(); }

private:
    std::deque<KeyPress> keys_;
    std::uint64_t taken_ = 0;
    int held_ = 0;
    int pressed_ = 0;
};

} // namespace pc::keyboard
