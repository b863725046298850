// The window display, loaded with its libraries only when it is tried.
#pragma once

#include <memory>
#include <string>

#include "pc/display.h"
#include "pc/startup/displays.h"
#include "pc/window/window_module_abi.h"

namespace pc {

// A window (the whole console with request.whole_console, as open_window_display
// in pc/window/ has it), or null with the reason in why_not: no desktop named in the
// environment (the module is then not loaded at all), no window module
// where the program looks for it (pc/startup/module_loader.h), or one that cannot
// open a window.
std::unique_ptr<Display> load_window_display(const pc_window_request& request, std::string& why_not);

// The table's row for the window.
OpenedDisplay open_window(const DisplayRequest& request);

} // namespace pc
