// What the browser build leaves out: PNG frames are saved by the native
// build only.  (The terminal's code is there, but a browser tab has no
// terminal for it to find.)
#include "pc/png_frame.h"

namespace pc {

bool write_png_frame(const std::filesystem::path&, const Screen&, std::string& error)
{
    error = "frames are saved by the native build only";
    return false;
}

bool FrameRecorder::prepare(std::string& error)
{
    error = directory_.string() + ": frames are saved by the native build only";
    return false;
}

bool FrameRecorder::save_if_changed(const Screen&, std::string& error)
{
    error = "frames are saved by the native build only";
    return false;
}

} // namespace pc
