#include "pc/startup/terminal_loader.h"

#include <unistd.h>

#include "pc/startup/module_loader.h"
#include "pc/terminal/restore.h"

namespace pc {

terminal::OpenPicture load_terminal_picture(std::string& why_not)
{
    return reinterpret_cast<terminal::OpenPicture>(
        module_entry("pc_terminal_picture.so", "pc_terminal_picture_open", "terminal picture", why_not));
}

terminal::OpenPicture terminal_picture(std::string& why_not)
{
    if (isatty(STDOUT_FILENO) != 1) why_not = "standard output is not a terminal";
    else if (!terminal::can_draw()) why_not = "this terminal cannot show a picture";
    else return load_terminal_picture(why_not);
    return nullptr;
}

} // namespace pc
