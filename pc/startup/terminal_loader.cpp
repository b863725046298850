#include "pc/startup/terminal_loader.h"

#include "pc/startup/module_loader.h"

namespace pc {

terminal::OpenPicture load_terminal_picture(std::string& why_not)
{
    return reinterpret_cast<terminal::OpenPicture>(
        module_entry("pc_terminal_picture.so", "pc_terminal_picture_open", "terminal picture", why_not));
}

} // namespace pc
