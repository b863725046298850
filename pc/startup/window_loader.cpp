/*
 * Turns the program's options into a window request and opens a window through the module, if the
 * environment names a desktop. open_window builds the request, load_window_display loads the
 * module and hands its table to open_module_window, and a failure on the way comes back as a null
 * display with why_not.
 */
#include "pc/startup/window_loader.h"

#include <cstdlib>

#include "pc/startup/module_loader.h"
#include "pc/startup/window_adaptor.h"

namespace pc {
namespace {

using WindowModule = const pc_window_api* (*)();

// A variable that is set but empty counts as missing.
bool has_value(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::unique_ptr<Display> load_window_display(const pc_window_request& request, std::string& why_not)
{
    // The module checks this too; checked here, a run without a desktop
    // does not load SDL2 at all.
    if (!has_value("SDL_VIDEODRIVER") && !has_value("DISPLAY") && !has_value("WAYLAND_DISPLAY")) {
        why_not = "no desktop to open a window on (DISPLAY is not set)";
        return nullptr;
    }
    const auto module = reinterpret_cast<WindowModule>(module_entry("pc_window.so", "pc_window_module", "window", why_not));
    if (!module) return nullptr;
    return open_module_window(*module(), request, why_not);
}

} // namespace pc

namespace pc {

OpenedDisplay open_window(const DisplayRequest& request)
{
    OpenedDisplay opened;
    const PlatformOptions& options = request.options;
    // Without a size both numbers are 0; a window_size of 800 by 600 passes 800 and 600.
    const pc_window_request window{request.info.name, request.whole_console ? 1 : 0,
                                   options.window_size ? options.window_size->width : 0,
                                   options.window_size ? options.window_size->height : 0, options.fullscreen ? 1 : 0};
    opened.display = load_window_display(window, opened.why_not);
    // Stays false when no window opened, even if the whole console was asked for.
    opened.whole_console = opened.display && request.whole_console;
    return opened;
}

} // namespace pc
