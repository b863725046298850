#include "pc/window_loader.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#ifndef WINDOW_MODULE_DIR
#define WINDOW_MODULE_DIR "../lib"
#endif
#ifndef WINDOW_MODULE_NAME
#define WINDOW_MODULE_NAME "pc_window.so"
#endif

namespace pc {
namespace {

namespace fs = std::filesystem;

using OpenWindow = Display* (*)(const char* title, bool whole_console, std::string* why_not);

bool has_value(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The module's entry point, loaded once; null with the reason otherwise.
OpenWindow window_entry(std::string& why_not)
{
    static OpenWindow entry = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::error_code error;
        const fs::path program = fs::read_symlink("/proc/self/exe", error);
        const fs::path directory = error ? fs::path(".") : program.parent_path();
        void* module = nullptr;
        for (const fs::path& candidate : {directory / WINDOW_MODULE_DIR / WINDOW_MODULE_NAME, directory / WINDOW_MODULE_NAME}) {
            if (!fs::exists(candidate, error)) continue;
            // Kept loaded for the rest of the run: the display's code lives
            // in it.
            module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* reason = dlerror();
                failure = "cannot load the window module: " + std::string(reason ? reason : candidate.string());
                break;
            }
            entry = reinterpret_cast<OpenWindow>(dlsym(module, "pc_window_open"));
            if (!entry) failure = "the window module " + candidate.string() + " has no pc_window_open";
            break;
        }
        if (!module && failure.empty()) failure = "no window module (" WINDOW_MODULE_NAME ") beside the program";
    }
    if (!entry) why_not = failure;
    return entry;
}

} // namespace

std::unique_ptr<Display> load_window_display(const char* title, bool whole_console, std::string& why_not)
{
    // The module checks this too; checked here, a run without a desktop
    // does not load SDL2 at all.
    if (!has_value("SDL_VIDEODRIVER") && !has_value("DISPLAY") && !has_value("WAYLAND_DISPLAY")) {
        why_not = "no desktop to open a window on (DISPLAY is not set)";
        return nullptr;
    }
    const OpenWindow open = window_entry(why_not);
    if (!open) return nullptr;
    return std::unique_ptr<Display>(open(title, whole_console, &why_not));
}

} // namespace pc
