// make_disk: writes the installer's pictures, palette and read-me.
#include <iostream>
#include <string>

#include "tools/disk_pictures.h"

// Passes its one argument to write_disk_files as the target directory and turns the result into an
// exit status: 0 done, 1 failed with the reason on stderr, 2 a wrong argument count.
int main(int argc, char** argv)
{
    const char* usage = "usage: make_disk DIRECTORY\n"
                        "Writes INST.PAL, INST1.IMG, INST2.IMG, INST2A.IMG and READ.ME into DIRECTORY.\n";
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    std::string error;
    if (!tools::write_disk_files(argv[1], error)) {
        std::cerr << "make_disk: " << error << "\n";
        return 1;
    }
    return 0;
}
