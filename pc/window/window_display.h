// The screen in a window on the desktop, with the window's keys, mouse and
// sound.
#pragma once

#include <memory>
#include <string>

#include "pc/display.h"

namespace pc {

// Null, with the reason in why_not, when no window can be opened.
std::unique_ptr<Display> open_window_display(const char* title, std::string& why_not);

} // namespace pc
