// The terminal display's picture as a module of its own, which the
// programs load only when they draw on the terminal: libchafa, and GLib
// with it, come with it, and a run without that display never loads them.
// Its one entry point gives the plain C calls of picture_module_abi.h;
// behind them the picture works on its own copy of the screen, and keeps
// the bytes of its last update until the next.  Every call is noexcept,
// so that no exception leaves the module.
#include <memory>
#include <string>

#include "pc/module_views.h"
#include "pc/terminal/picture.h"
#include "pc/terminal/picture_module_abi.h"

namespace {

using namespace pc::terminal;

struct ModulePicture {
    Picture picture;
    pc::ScreenCopy screen;
    std::string bytes;
};

ModulePicture& picture_of(void* handle) { return *static_cast<ModulePicture*>(handle); }

void* open(int choice, char** environment, int terminal_draws_sixels) noexcept
{
    return new ModulePicture{
        Picture(choose_capabilities(static_cast<pc::TerminalGraphics>(choice), environment, terminal_draws_sixels != 0)),
        {},
        {}};
}

void close(void* handle) noexcept { delete static_cast<ModulePicture*>(handle); }

const char* update(void* handle, const pc_screen_view* screen, const pc_mouse* pointer, const pc_terminal_size* size,
                   size_t* length) noexcept
{
    ModulePicture& module = picture_of(handle);
    module.bytes = module.picture.update(module.screen.update(*screen), pc::pointer_from_c(pointer),
                                         TerminalSize{size->columns, size->rows, size->width, size->height});
    *length = module.bytes.size();
    return module.bytes.data();
}

void forget(void* handle) noexcept { picture_of(handle).picture.forget(); }

void layout(void* handle, pc_terminal_layout* out) noexcept
{
    const Layout& l = picture_of(handle).picture.layout();
    *out = {static_cast<int>(l.protocol), l.columns,      l.rows,      l.cell_width,    l.cell_height,
            l.left,                       l.top,          l.cells_across, l.cells_down, l.picture_x,
            l.picture_y,                  l.picture_width, l.picture_height};
}

void capabilities(void* handle, pc_terminal_capabilities* out) noexcept
{
    const Capabilities& c = picture_of(handle).picture.capabilities();
    *out = {static_cast<int>(c.protocol), static_cast<int>(c.depth), c.sextants, c.quadrants};
}

constexpr pc_terminal_picture_api api = {
    PC_TERMINAL_PICTURE_ABI_VERSION, open, close, update, forget, layout, capabilities,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const pc_terminal_picture_api* pc_terminal_picture_module(void)
{
    return &api;
}
