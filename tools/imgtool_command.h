// imgtool's command line, apart from main so that it can be run in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// args excludes the program name.  Returns the exit status: 0 done, 1 a file
// could not be read, converted or written, 2 wrong usage.
int run_imgtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tools
