// The program's side of the window module: a pc::Display over the plain C
// calls of pc/window/window_module_abi.h.
#pragma once

#include <memory>
#include <string>

#include "pc/display.h"
#include "pc/window/window_module_abi.h"

namespace pc {

// A window opened through the module's calls, or null with the module's
// reason in why_not (or that the module is of another version).
std::unique_ptr<Display> open_module_window(const pc_window_api& api, const pc_window_request& request,
                                            std::string& why_not);

} // namespace pc
