/*
 * Passes the plotter's name, description and main routine to the shared startup code, whose result
 * becomes the exit status.
 */
#include "pc/startup/program.h"
#include "plot3d/plot_state.h"

int main(int argc, char** argv)
{
    const pc::ProgramInfo info{"plot3d", "Draws a shaded hidden-surface picture of z = 2 cos\xc2\xb2(7r) / (30r\xc2\xb2 + 1); "
                                         "the dialogue runs on the console."};
    return pc::run_program(info, argc, argv, run_plotter);
}
