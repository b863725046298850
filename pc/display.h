// Where the screen is shown.  The machine tells its display when graphics
// start and end and hands it the screen to present before each wait for
// input; a backend shows it in a window, in the terminal, or not at all.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include <optional>

#include "pc/input_device.h"
#include "pc/screen.h"
#include "pc/text_screen.h"

namespace pc {

class Display {
public:
    virtual ~Display() = default;
    virtual void enter_graphics() {}
    virtual void leave_graphics() {}
    // pointer: where to draw the mouse cursor, which is never part of the
    // screen's memory; nothing when it is hidden.
    virtual void present(const Screen&, std::optional<MouseState> /*pointer*/) {}
    // A speaker tone; returns when it has ended.  Without sound hardware the
    // duration passes in silence.
    virtual void tone(int /*frequency*/, double seconds)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    // Called between the program's inputs while it works: a window keeps
    // answering the desktop and presents the screen now and then, so that
    // long work shows its progress.  Cheap when there is nothing to do.
    virtual void keep_alive(const Screen&, std::optional<MouseState> /*pointer*/) {}

    // Displays that take keys themselves (a window).  wait_key waits up to
    // timeout_ms for a key typed into the display; closing a window gives Esc.
    virtual bool takes_keys() const { return false; }
    virtual std::optional<KeyPress> wait_key(int /*timeout_ms*/) { return std::nullopt; }

    // Displays that show the text screen as well (a window that is the
    // whole console): present_text is called when it changes and while the
    // console waits, so that the cursor blinks; cheap when nothing changed.
    virtual void present_text(const TextScreen&) {}
    // True once the display's window has been closed, for good: no key
    // comes from it any more.
    virtual bool closed() const { return false; }
    // At the end of a run: keeps showing the text screen until a key, a
    // click or a close, as a PC's screen kept the last text.
    virtual void hold(const TextScreen&) {}

    // Whether the picture must be presented again although the screen did
    // not change (a terminal resized, or handed back after a stop), since
    // the last call.
    virtual bool take_redraw() { return false; }

    // The keyboard and mouse of the display, for programs that poll them;
    // null when it has none.  Owned by the display.
    virtual InputDevice* input() { return nullptr; }
};

// Nothing is shown; the screen lives in memory only.
std::unique_ptr<Display> make_null_display();

} // namespace pc
