#include "pc/png_frame.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <system_error>

namespace pc {
namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

extern "C" void png_failed(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

extern "C" void png_warned(png_structp, png_const_charp) {}

// Kept apart so that nothing with a destructor lives in the frame that
// libpng may leave through longjmp.
bool encode(std::FILE* file, const Screen& screen, png_colorp palette, std::string& error)
{
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_failed, png_warned);
    if (!writer.png) return false;
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info) return false;
    if (setjmp(png_jmpbuf(writer.png))) return false;

    png_init_io(writer.png, file);
    // The fastest deflate: a frame is written at every wait for input, and
    // level 1 takes a third of the default's time for a few more bytes.
    png_set_compression_level(writer.png, 1);
    png_set_IHDR(writer.png, writer.info, screen_width, screen_height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(writer.png, writer.info, palette, 256);
    png_set_pHYs(writer.png, writer.info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < screen_height; ++y)
        png_write_row(writer.png, screen.pixels().data() + static_cast<std::size_t>(y * screen_width));
    png_write_end(writer.png, nullptr);
    return true;
}

} // namespace

bool write_png_frame(const std::filesystem::path& file, const Screen& screen, std::string& error)
{
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        const Rgb6 c = screen.palette()[static_cast<std::size_t>(i)];
        palette[i] = {scale_6_to_8(c.red), scale_6_to_8(c.green), scale_6_to_8(c.blue)};
    }
    // Written under a name of its own beside the frame and renamed over it
    // once whole: a frame is never seen half written, and whatever stood
    // under its name (a symlink included) is replaced, never written through.
    std::string temporary = file.string();
    temporary.append(".").append(std::to_string(::getpid())).append(".tmp");
    auto failed = [&](const std::string& reason) {
        error = file.string() + ": " + reason;
        ::unlink(temporary.c_str());
        return false;
    };
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        const int reason = errno;
        ::close(fd);
        return failed(std::strerror(reason));
    }
    std::string png_error;
    bool ok = encode(out, screen, palette, png_error);
    const int write_error = std::ferror(out) ? errno : 0;
    if (std::fclose(out) != 0 && ok) return failed(std::strerror(errno));
    if (!ok) return failed(write_error != 0 ? std::strerror(write_error) : png_error);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return failed(std::strerror(errno));
    return true;
}

bool FrameRecorder::prepare(std::string& error)
{
    std::error_code failure;
    std::filesystem::create_directories(directory_, failure);
    if (failure || !std::filesystem::is_directory(directory_)) {
        error = directory_.string() + ": " + (failure ? failure.message() : "not a directory");
        return false;
    }
    return true;
}

bool FrameRecorder::save_if_changed(const Screen& screen, std::string& error)
{
    if (saved_generation_ == screen.generation()) return true;
    saved_generation_ = screen.generation();
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", count_ + 1);
    if (!write_png_frame(directory_ / name, screen, error)) return false;
    ++count_;
    return true;
}

} // namespace pc
