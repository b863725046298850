// The screen on the page's canvas, with the page's keyboard, mouse and
// sound.  The canvas element is "#screen"; the page's script (web/page.js)
// puts up the pictures and plays the tones that this backend hands it: the
// text screen as the VGA draws it (720 x 400) and mode 19 (320 x 200), each
// shown at 4:3.
//
// The program runs as it does natively; every wait for a key, a click or
// the end of a tone yields to the browser until an event arrives, so the
// page never freezes and an idle screen costs next to nothing.
#pragma once

#include <memory>

#include "pc/display.h"

namespace pc {

// The page's canvas as the whole PC: the text screen and mode 19, the
// keyboard for the console and for polling programs, the mouse, the
// speaker.
std::unique_ptr<Display> make_web_display();

} // namespace pc
