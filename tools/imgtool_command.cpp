#include "tools/imgtool_command.h"

#include "tools/screen_files.h"

namespace tools {
namespace {

constexpr const char* usage =
    "usage: imgtool to-png IMAGE.IMG PALETTE.PAL OUT.png\n"
    "       imgtool from-png IN.png OUT.IMG OUT.PAL\n"
    "\n"
    "Converts the installer's screen pictures to 8-bit indexed PNG files and back,\n"
    "so that new screens can be drawn in any paint program that keeps a palette.\n"
    "A screen image is 320x200 palette indices after a 4-byte header; a palette\n"
    "is 256 entries of red, green and blue, 0..63 each.\n";

} // namespace

int run_imgtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << usage;
        return 0;
    }
    if (args.size() != 4 || (args[0] != "to-png" && args[0] != "from-png")) {
        err << usage;
        return 2;
    }
    std::string error;
    const bool ok = args[0] == "to-png" ? image_to_png(args[1], args[2], args[3], error)
                                        : png_to_image(args[1], args[2], args[3], error);
    if (!ok) {
        err << "imgtool: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace tools
