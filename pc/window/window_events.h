// What the window's events leave for the program to read: typed keys in
// order and the buttons (in the shared event queue), where the mouse is,
// and requests to close, redraw or go full screen.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "pc/input_device.h"
#include "pc/keyboard/event_queue.h"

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

    std::optional<KeyPress> next_key() { return queue_.next_key(); }
    // True from a close request until the next picture starts.
    bool close_requested() const { return close_requested_; }

    // The buttons held now, and any pressed since the last call: a click
    // whose press and release both came between two reads still counts once.
    int take_buttons() { return queue_.take_buttons(); }
    // Where the mouse was last seen over the window; nothing before then.
    std::optional<WindowPoint> pointer() const { return pointer_; }

    bool take_redraw() { return std::exchange(redraw_, false); }
    bool take_fullscreen_toggle() { return std::exchange(fullscreen_toggle_, false); }
    // Print Screen, which the window answers itself: a PC's never reached
    // a program's keyboard buffer.
    bool take_print_screen() { return std::exchange(print_screen_, false); }

    // A new picture starts with no keys left from the last one and no
    // close request.
    void start_picture();

private:
    void press_key(const SDL_Keysym& key, bool repeat);
    void type_text(const char* utf8);
    void press_button(std::uint8_t sdl_button, bool down);

    keyboard::EventQueue queue_;
    std::uint64_t taken_ = 0;
    // The text that a key the table answered for may also bring (Alt+2
    // brings "2" on X11) is not typed a second time.
    bool drop_text_ = false;
    bool close_requested_ = false;
    std::optional<WindowPoint> pointer_;
    bool redraw_ = false;
    bool fullscreen_toggle_ = false;
    bool print_screen_ = false;
};

} // namespace pc::window
