// The platform's modules: parts with libraries of their own (the window's
// SDL2, the terminal picture's libchafa) that the programs load only when
// they use them, so that a run without them never loads those libraries.
#pragma once

#include <string>

namespace pc {

// The address of `entry` in the module file `name`, or null with the
// reason in why_not; `what` names the module in that reason.  Each module
// is loaded once and kept for the rest of the run, its code in use.
//
// The module is looked for relative to the program itself: in
// ../lib/plot3d/ from its directory, as the build's bin/ and an installed
// bin/ have it, then in the program's own directory, as the installed
// installer (lib/plot3d/install) has it; then in the build's and the
// installation's library folders, so that a copy of the program anywhere
// (the sample disk copied to a stick) finds them too.
void* module_entry(const char* name, const char* entry, const char* what, std::string& why_not);

} // namespace pc
