// What the window's events leave for the program to read: typed keys in
// order, the mouse, and requests to close, redraw or go full screen.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "pc/input_device.h"

namespace pc::window {

inline constexpr KeyPress escape_key{27, 0};

// A point in the window, in window coordinates.
struct WindowPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
};

class WindowEvents {
public:
    void take(const SDL_Event& event);

    // Every event taken so far, so that a reader can tell whether anything
    // happened since it last looked.
    std::uint64_t taken() const { return taken_; }

    std::optional<KeyPress> next_key();
    // True from a close request until the next picture starts.
    bool close_requested() const { return close_requested_; }

    // The buttons held now, and any pressed since the last call: a click
    // whose press and release both came between two reads still counts once.
    int take_buttons();
    // Where the mouse was last seen over the window; nothing before then.
    std::optional<WindowPoint> pointer() const { return pointer_; }

    bool take_redraw() { return std::exchange(redraw_, false); }
    bool take_fullscreen_toggle() { return std::exchange(fullscreen_toggle_, false); }

    // A new picture starts with no keys left from the last one and no
    // close request.
    void start_picture();

private:
    void press_button(std::uint8_t sdl_button, bool down);

    std::deque<KeyPress> keys_;
    std::uint64_t taken_ = 0;
    bool close_requested_ = false;
    int buttons_ = 0;
    int pressed_ = 0;
    std::optional<WindowPoint> pointer_;
    bool redraw_ = false;
    bool fullscreen_toggle_ = false;
};

} // namespace pc::window
