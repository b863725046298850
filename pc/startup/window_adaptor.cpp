/*
 * Puts a C++ Display and its InputDevice over the window module's C calls, with one opaque handle
 * shared by both. open_module_window checks the version, opens the handle and gives it to a
 * ModuleWindow, which closes it when destroyed. Calls then go straight through the table: screens,
 * text and mouse states are turned into C records on the way in, keys and mouse states into the
 * program's own on the way out.
 */
#include "pc/startup/window_adaptor.h"

#include "pc/module_views.h"

namespace pc {
namespace {

// Borrows the window's handle and does not close it, so it must not be used after the ModuleWindow
// that contains it is gone.
class ModuleInput final : public InputDevice {
public:
    ModuleInput(const pc_window_api& api, void* window) : api_(api), window_(window) {}

    std::optional<KeyPress> poll_key() override
    {
        pc_key key{};
        // Zero means no key was delivered, and the record is then left unread.
        if (!api_.poll_key(window_, &key)) return std::nullopt;
        return from_c(key);
    }

    MouseState read_mouse() override
    {
        pc_mouse mouse{};
        api_.read_mouse(window_, &mouse);
        return from_c(mouse);
    }

    bool has_mouse() const override { return api_.has_mouse(window_) != 0; }

private:
    const pc_window_api& api_;
    void* window_;
};

class ModuleWindow final : public Display {
public:
    // The module is asked once, here, whether it has input; input() gives the same answer for the
    // window's whole life.
    ModuleWindow(const pc_window_api& api, void* window)
        : api_(api), window_(window), input_(api, window), has_input_(api.has_input(window) != 0)
    {
    }
    ~ModuleWindow() override { api_.close(window_); }
    ModuleWindow(const ModuleWindow&) = delete;
    ModuleWindow& operator=(const ModuleWindow&) = delete;

    void enter_graphics() override { api_.enter_graphics(window_); }
    void leave_graphics() override { api_.leave_graphics(window_); }

    void present(const Screen& screen, std::optional<MouseState> pointer) override
    {
        // The view and the pointer record are locals, so the addresses passed below hold good only
        // until the call returns.
        const pc_screen_view view = view_of(screen);
        const pc_mouse at = pointer ? to_c(*pointer) : pc_mouse{};
        api_.present(window_, &view, pointer ? &at : nullptr);
    }

    void keep_alive(const Screen& screen, std::optional<MouseState> pointer) override
    {
        const pc_screen_view view = view_of(screen);
        const pc_mouse at = pointer ? to_c(*pointer) : pc_mouse{};
        api_.keep_alive(window_, &view, pointer ? &at : nullptr);
    }

    void tone(int frequency, double seconds) override { api_.tone(window_, frequency, seconds); }
    bool takes_keys() const override { return api_.takes_keys(window_) != 0; }

    std::optional<KeyPress> wait_key(int timeout_ms) override
    {
        pc_key key{};
        if (!api_.wait_key(window_, timeout_ms, &key)) return std::nullopt;
        return from_c(key);
    }

    void present_text(const TextScreen& text) override
    {
        const pc_text_view view = view_of(text);
        api_.present_text(window_, &view);
    }

    bool closed() const override { return api_.closed(window_) != 0; }

    void hold(const TextScreen& text) override
    {
        const pc_text_view view = view_of(text);
        api_.hold(window_, &view);
    }

    // The caller gets a plain pointer to a member and must not delete it.
    InputDevice* input() override { return has_input_ ? &input_ : nullptr; }

private:
    const pc_window_api& api_;
    void* window_;
    ModuleInput input_;
    bool has_input_;
};

} // namespace

std::unique_ptr<Display> open_module_window(const pc_window_api& api, const pc_window_request& request,
                                            std::string& why_not)
{
    // Checked before any function of the table is called, since another version may lay the table
    // out differently.
    if (api.abi_version != PC_WINDOW_ABI_VERSION) {
        why_not = "the window module is of another version than the program";
        return nullptr;
    }
    const char* reason = "";
    void* window = api.open(&request, &reason);
    if (!window) {
        // A module that sets its reason to null gives an empty text here, as a std::string cannot
        // be assigned from a null pointer.
        why_not = reason ? reason : "";
        return nullptr;
    }
    return std::make_unique<ModuleWindow>(api, window);
}

} // namespace pc
