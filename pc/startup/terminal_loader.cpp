#include "pc/startup/terminal_loader.h"

#include <unistd.h>

#include "pc/startup/module_loader.h"
#include "pc/terminal/input.h"
#include "pc/terminal/restore.h"
#include "pc/startup/terminal_adaptor.h"

namespace pc {
namespace {

using PictureModule = const pc_terminal_picture_api* (*)();

// The module's calls, once it is loaded; the maker below opens pictures
// through them.
const pc_terminal_picture_api* picture_api = nullptr;

terminal::TerminalPicture* open_picture(TerminalGraphics choice, char** environment, bool terminal_draws_sixels)
{
    return open_module_picture(*picture_api, choice, environment, terminal_draws_sixels).release();
}

// The picture, or null with the reason when the terminal cannot show one.
terminal::OpenPicture terminal_picture(std::string& why_not)
{
    if (isatty(STDOUT_FILENO) != 1) why_not = "standard output is not a terminal";
    else if (!terminal::can_draw()) why_not = "this terminal cannot show a picture";
    else return load_terminal_picture(why_not);
    return nullptr;
}

} // namespace

terminal::OpenPicture load_terminal_picture(std::string& why_not)
{
    const auto module = reinterpret_cast<PictureModule>(
        module_entry("pc_terminal_picture.so", "pc_terminal_picture_module", "terminal picture", why_not));
    if (!module) return nullptr;
    const pc_terminal_picture_api* api = module();
    if (api->abi_version != PC_TERMINAL_PICTURE_ABI_VERSION) {
        why_not = "the terminal picture module is of another version than the program";
        return nullptr;
    }
    picture_api = api;
    return open_picture;
}

OpenedDisplay open_terminal(const DisplayRequest& request)
{
    OpenedDisplay opened;
    const bool on_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    if (!request.asked && !(on_terminal && terminal::can_draw())) return opened;
    const terminal::OpenPicture picture = terminal_picture(opened.why_not);
    if (!picture) return opened;
    terminal::DisplaySettings settings;
    // The start-up has refused a name the terminal does not know.
    if (request.options.terminal_graphics)
        settings.graphics = terminal::graphics_named(*request.options.terminal_graphics).value_or(settings.graphics);
    const bool mouse = request.info.needs_mouse && terminal::terminal_reports_mouse();
    settings.mouse_reports = mouse;
    // The terminal answers questions on its input, which must be ours.
    if (on_terminal) settings.answers_fd = STDIN_FILENO;
    auto placement = std::make_shared<terminal::Placement>();
    opened.display = terminal::make_terminal_display(stdout, settings, placement, picture);
    // A program that polls its keys reads them from the terminal, with
    // the mouse where the terminal reports it.
    if (request.info.needs_mouse) {
        opened.input = terminal::make_terminal_input(STDIN_FILENO, mouse, placement);
        if (!mouse) opened.no_mouse = "this terminal does not report the mouse";
    }
    return opened;
}

} // namespace pc
