/*
 * Turns a screen's pixels into the picture its window shows, and stores such pixels as a PNG file.
 * Pixels travel as one vector of rows from top to bottom without padding, so save_picture needs
 * the width and height they were made with. It asks picture_name for one candidate after another
 * until a file can be created. Failures come back as text in error, with no file left under the
 * name.
 */
#include "pc/window/shown_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "pc/rgb_png.h"

namespace pc::window {

std::vector<std::uint32_t> shown_pixels(const std::uint32_t* source, int source_width, int source_height,
                                        const present::Placement& placement)
{
    const int width = placement.box.width, height = placement.box.height;
    if (!placement.nearest) return present::sharp_scale(source, source_width, source_height, width, height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The centre of box row y, doubled to stay in whole numbers. With 200 source rows in a box
        // of 400, y = 399 gives 799 * 200 / 800 = 199, the last source row.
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
    // Pictures taken within one second share a stamp, and only this number tells them apart.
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
        // The cast keeps the low eight bits, which drops the alpha: 0xFF123456 gives 0x12, 0x34,
        // 0x56.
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
        // Only a taken name is worth another attempt; a folder that cannot be written would refuse
        // the next name too.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Once this succeeds the stream owns fd, and fclose closes both.
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        error = name + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(name.c_str());
        return std::nullopt;
    }
    std::string reason;
    bool ok = pc::encode_rgb_png(out, rgb, width, height, reason);
    if (std::ferror(out) && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    // Closing writes out what is still buffered, so a full disk may show only here. It stands
    // first in the condition so that the file is closed after a failure too; ok keeps the earlier
    // reason.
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
