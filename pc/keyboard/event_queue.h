// What the page's events leave for the program to read: typed keys in
// order, the buttons and where the mouse is.  Plain bookkeeping, so that
// it is checked without a browser.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "pc/input_device.h"

namespace pc::web {

class WebEvents {
public:
    void key(KeyPress press);
    void move(MouseState at);
    void button(int bit, bool down);

    // Every event so far, so that a reader can tell whether anything
    // happened since it last looked.
    std::uint64_t taken() const { return taken_; }

    std::optional<KeyPress> next_key();
    bool has_key() const { return !keys_.empty(); }
    // The buttons held now and any pressed since the last call: a click
    // whose press and release both came between two reads counts once.
    int take_buttons();
    // Where the mouse was last seen over the screen; the middle of the
    // screen before then.
    MouseState position() const { return position_; }

    // A new picture starts with no keys left from the text before it.
    void drop_keys() { keys_.clear(); }

private:
    std::deque<KeyPress> keys_;
    std::uint64_t taken_ = 0;
    int held_ = 0;
    int pressed_ = 0;
    MouseState position_{160, 100, 0};
};

} // namespace pc::web
