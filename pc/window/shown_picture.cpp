#include "pc/window/shown_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace pc::window {
namespace {

extern "C" void picture_png_failed(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Kept apart so that nothing with a destructor lives in the frame that
// libpng may leave through longjmp.
bool encode(std::FILE* out, const std::vector<png_byte>& rgb, int width, int height, std::string& reason)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, picture_png_failed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        reason = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<std::uint32_t> shown_pixels(const std::uint32_t* source, int source_width, int source_height,
                                        const present::Placement& placement)
{
    const int width = placement.box.width, height = placement.box.height;
    if (!placement.nearest) return present::sharp_scale(source, source_width, source_height, width, height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const long row = (2L * y + 1) * source_height / (2L * height);
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                source[row * source_width + (2L * x + 1) * source_width / (2L * width)];
    }
    return pixels;
}

std::string picture_name(const std::string& program, const std::tm& local_time, int attempt)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local_time);
    std::string name = program;
    name.append("-").append(stamp);
    if (attempt > 1) name.append("-").append(std::to_string(attempt));
    return name.append(".png");
}

std::optional<std::string> save_picture(const std::string& program, const std::tm& local_time,
                                        const std::vector<std::uint32_t>& pixels, int width, int height,
                                        std::string& error)
{
    std::vector<png_byte> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const std::uint32_t pixel : pixels) {
        rgb.push_back(static_cast<png_byte>(pixel >> 16));
        rgb.push_back(static_cast<png_byte>(pixel >> 8));
        rgb.push_back(static_cast<png_byte>(pixel));
    }
    // O_EXCL takes a name only where nothing stands, a symlink included.
    std::string name;
    int fd = -1;
    for (int attempt = 1; fd < 0 && attempt <= 1000; ++attempt) {
        name = picture_name(program, local_time, attempt);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        error = name + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(name.c_str());
        return std::nullopt;
    }
    std::string reason;
    bool ok = encode(out, rgb, width, height, reason);
    if (std::ferror(out) && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        error = name + ": " + reason;
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return name;
}

} // namespace pc::window
