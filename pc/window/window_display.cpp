#include "pc/window/window_display.h"

namespace pc {

std::unique_ptr<Display> open_window_display(const char*, std::string& why_not)
{
    why_not = "this build has no window display";
    return nullptr;
}

} // namespace pc
