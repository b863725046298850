// What the browser build leaves out: PNG frames are saved by the native
// build only, no system call can be made by number, and files are copied
// by read and write, which the drive layer falls back to when the kernel
// cannot copy.
#include <unistd.h>

#include <cerrno>

#include <linux/openat2.h>

#include "pc/png_frame.h"

extern "C" long syscall(long, ...)
{
    errno = ENOSYS;
    return -1;
}

extern "C" ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned)
{
    errno = ENOSYS;
    return -1;
}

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
