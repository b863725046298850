/*
 * Puts a C++ TerminalPicture over the module's table of C calls and the opaque handle they work
 * on. open_module_picture gets the handle and gives it to a ModulePicture, which closes it when
 * destroyed. Each update passes the screen, pointer and size as C records, then copies the
 * module's layout and capabilities back, so the two getters answer from those copies without a
 * call.
 */
#include "pc/startup/terminal_adaptor.h"

#include "pc/module_views.h"

namespace pc {
namespace {

using namespace terminal;

class ModulePicture final : public TerminalPicture {
public:
    ModulePicture(const pc_terminal_picture_api& api, void* picture) : api_(api), picture_(picture) { refresh(); }
    ~ModulePicture() override { api_.close(picture_); }
    // A copy would hold the same handle, and the module would be told to close it twice.
    ModulePicture(const ModulePicture&) = delete;
    ModulePicture& operator=(const ModulePicture&) = delete;

    std::string update(const Screen& screen, std::optional<MouseState> pointer, const TerminalSize& size) override
    {
        const pc_screen_view view = view_of(screen);
        // The C call has no optional, so a null address stands for no pointer; the zeroed record
        // is then never passed.
        const pc_mouse at = pointer ? to_c(*pointer) : pc_mouse{};
        const pc_terminal_size c_size{size.columns, size.rows, size.width, size.height};
        size_t length = 0;
        const char* bytes = api_.update(picture_, &view, pointer ? &at : nullptr, &c_size, &length);
        // The bytes are copied after this, so they must outlast the module's layout and
        // capabilities calls.
        refresh();
        return std::string(bytes, length);
    }

    void forget() override { api_.forget(picture_); }
    const Layout& layout() const override { return layout_; }
    const Capabilities& capabilities() const override { return capabilities_; }

private:
    // The module's layout and capabilities as the program's own records.
    void refresh()
    {
        pc_terminal_layout l{};
        api_.layout(picture_, &l);
        layout_ = Layout{static_cast<Protocol>(l.protocol),
                         l.columns,
                         l.rows,
                         l.cell_width,
                         l.cell_height,
                         l.left,
                         l.top,
                         l.cells_across,
                         l.cells_down,
                         l.picture_x,
                         l.picture_y,
                         l.picture_width,
                         l.picture_height};
        pc_terminal_capabilities c{};
        api_.capabilities(picture_, &c);
        capabilities_ = Capabilities{static_cast<Protocol>(c.protocol), static_cast<ColourDepth>(c.depth),
                                     c.sextants != 0, c.quadrants != 0};
    }

    // Held by reference: the table must outlive the picture, whose destructor still calls through
    // it.
    const pc_terminal_picture_api& api_;
    void* picture_;
    Layout layout_;
    Capabilities capabilities_;
};

} // namespace

std::unique_ptr<TerminalPicture> open_module_picture(const pc_terminal_picture_api& api, TerminalGraphics choice,
                                                     char** environment, bool terminal_draws_sixels)
{
    void* picture = api.open(static_cast<int>(choice), environment, terminal_draws_sixels ? 1 : 0);
    if (!picture) return nullptr;
    return std::make_unique<ModulePicture>(api, picture);
}

} // namespace pc
