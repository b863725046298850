#include "pc/startup/terminal_loader.h"

#include "pc/startup/module_loader.h"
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

} // namespace pc
