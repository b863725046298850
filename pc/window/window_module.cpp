// The window display as a module of its own, which the programs load only
// when they try a window: SDL2 and the desktop's libraries come with it,
// and a run without a window never loads them.  Its one entry point gives
// the plain C calls of window_module_abi.h; behind them the window works
// on its own copies of the screens it is shown.  Every call is noexcept,
// so that no exception leaves the module.
#include <memory>
#include <string>

#include "pc/module_views.h"
#include "pc/window/window_display.h"
#include "pc/window/window_module_abi.h"

namespace {

struct Window {
    std::unique_ptr<pc::Display> display;
    pc::ScreenCopy screen;
    pc::TextScreenCopy text;
};

Window& window_of(void* handle) { return *static_cast<Window*>(handle); }

void* open(const pc_window_request* request, const char** why_not) noexcept
{
    // The reason of the last failure, which the program reads before it
    // opens another window.
    static std::string reason;
    reason.clear();
    const pc::WindowShape shape{request->width, request->height, request->fullscreen != 0};
    auto display = pc::open_window_display(request->title, request->whole_console != 0, reason, shape);
    if (!display) {
        *why_not = reason.c_str();
        return nullptr;
    }
    return new Window{std::move(display), {}, {}};
}

void close(void* handle) noexcept { delete static_cast<Window*>(handle); }
void enter_graphics(void* handle) noexcept { window_of(handle).display->enter_graphics(); }
void leave_graphics(void* handle) noexcept { window_of(handle).display->leave_graphics(); }

void present(void* handle, const pc_screen_view* screen, const pc_mouse* pointer) noexcept
{
    Window& window = window_of(handle);
    window.display->present(window.screen.update(*screen), pc::pointer_from_c(pointer));
}

void keep_alive(void* handle, const pc_screen_view* screen, const pc_mouse* pointer) noexcept
{
    Window& window = window_of(handle);
    window.display->keep_alive(window.screen.update(*screen), pc::pointer_from_c(pointer));
}

void tone(void* handle, int frequency, double seconds) noexcept { window_of(handle).display->tone(frequency, seconds); }
int takes_keys(void* handle) noexcept { return window_of(handle).display->takes_keys(); }

int wait_key(void* handle, int timeout_ms, pc_key* key) noexcept
{
    const auto pressed = window_of(handle).display->wait_key(timeout_ms);
    if (pressed) *key = pc::to_c(*pressed);
    return pressed.has_value();
}

void present_text(void* handle, const pc_text_view* text) noexcept
{
    Window& window = window_of(handle);
    window.display->present_text(window.text.update(*text));
}

int closed(void* handle) noexcept { return window_of(handle).display->closed(); }

void hold(void* handle, const pc_text_view* text) noexcept
{
    Window& window = window_of(handle);
    window.display->hold(window.text.update(*text));
}

int has_input(void* handle) noexcept { return window_of(handle).display->input() != nullptr; }

int poll_key(void* handle, pc_key* key) noexcept
{
    const auto pressed = window_of(handle).display->input()->poll_key();
    if (pressed) *key = pc::to_c(*pressed);
    return pressed.has_value();
}

void read_mouse(void* handle, pc_mouse* mouse) noexcept
{
    *mouse = pc::to_c(window_of(handle).display->input()->read_mouse());
}

int has_mouse(void* handle) noexcept { return window_of(handle).display->input()->has_mouse(); }

constexpr pc_window_api api = {
    PC_WINDOW_ABI_VERSION, open,     close,        enter_graphics, leave_graphics, present,   keep_alive, tone,
    takes_keys,            wait_key, present_text, closed,         hold,           has_input, poll_key,   read_mouse,
    has_mouse,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const pc_window_api* pc_window_module(void) { return &api; }
