/*
 * Hands run_installer and a description of the program to pc::run_program, and passes that call's
 * value on as the exit status.
 */
#include "install/install_state.h"
#include "pc/startup/program.h"

int main(int argc, char** argv)
{
    pc::ProgramInfo info{.name = "install",
                         .purpose = "Installs ZED3D from its installation disk: choose the archives, edit the target "
                                    "directory, and the files are copied.",
                         .needs_drives = true, .needs_mouse = true, .strict_display = true};
    return pc::run_program(info, argc, argv, run_installer);
}
