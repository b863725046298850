// imgtool: the installer's screen pictures to PNG and back.
#include <iostream>

#include "tools/imgtool_command.h"

int main(int argc, char** argv)
{
    return tools::run_imgtool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
