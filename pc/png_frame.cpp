#include "pc/png_frame.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <png.h>
#include <system_error>
#include <vector>

#include "pc/present/box.h"
#include "pc/scaled_png.h"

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

// What one PNG holds: width x height pixels of bytes_per_pixel bytes each
// (1 with a palette, 3 for RGB), row after row.
struct Image {
    int width = 0, height = 0;
    int colour_type = PNG_COLOR_TYPE_PALETTE;
    int bytes_per_pixel = 1;
    const std::uint8_t* pixels = nullptr;
    png_colorp palette = nullptr;
    png_uint_32 pixel_width = 1, pixel_height = 1; // pHYs: the pixel's shape
};

// Kept apart so that nothing with a destructor lives in the frame that
// libpng may leave through longjmp.
bool encode(std::FILE* file, const Image& image, std::string& error)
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
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 8, image.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.palette) png_set_PLTE(writer.png, writer.info, image.palette, 256);
    png_set_pHYs(writer.png, writer.info, image.pixel_width, image.pixel_height, PNG_RESOLUTION_UNKNOWN);
    png_write_info(writer.png, writer.info);
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bytes_per_pixel);
    for (int y = 0; y < image.height; ++y)
        png_write_row(writer.png, const_cast<png_bytep>(image.pixels + static_cast<std::size_t>(y) * row_bytes));
    png_write_end(writer.png, nullptr);
    return true;
}

void palette_of(const Screen& screen, png_color (&palette)[256])
{
    for (int i = 0; i < 256; ++i) {
        const Rgb6 c = screen.palette()[static_cast<std::size_t>(i)];
        palette[i] = {scale_6_to_8(c.red), scale_6_to_8(c.green), scale_6_to_8(c.blue)};
    }
}

// Written under a name of its own beside the frame and renamed over it
// once whole: a frame is never seen half written, and whatever stood
// under its name (a symlink included) is replaced, never written through.
bool write_whole(const std::filesystem::path& file, const Image& image, std::string& error)
{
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
    bool ok = encode(out, image, png_error);
    const int write_error = std::ferror(out) ? errno : 0;
    if (std::fclose(out) != 0 && ok) return failed(std::strerror(errno));
    if (!ok) return failed(write_error != 0 ? std::strerror(write_error) : png_error);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return failed(std::strerror(errno));
    return true;
}

} // namespace

bool write_png_frame(const std::filesystem::path& file, const Screen& screen, std::string& error)
{
    png_color palette[256];
    palette_of(screen, palette);
    const Image image{screen_width, screen_height, PNG_COLOR_TYPE_PALETTE, 1, screen.pixels().data(), palette, 6, 5};
    return write_whole(file, image, error);
}

bool is_whole_multiple(FrameSize size)
{
    const int scale = size.width / present::logical_width;
    return scale >= 1 && size.width == scale * present::logical_width && size.height == scale * present::logical_height;
}

namespace {

bool write_sized_frame(const std::filesystem::path& file, const Screen& screen, FrameSize size, std::string& error)
{
    const auto width = static_cast<std::size_t>(size.width);
    if (is_whole_multiple(size)) {
        // The screen pixel under each output pixel's centre: the scaler's
        // own sample where it takes one, and what the window draws by
        // nearest at such a size.
        std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(size.height));
        for (int y = 0; y < size.height; ++y) {
            const int row = static_cast<int>((2L * y + 1) * screen_height / (2L * size.height));
            for (int x = 0; x < size.width; ++x)
                pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                    screen.pixel(static_cast<int>((2L * x + 1) * screen_width / (2L * size.width)), row);
        }
        png_color palette[256];
        palette_of(screen, palette);
        return write_whole(file, {size.width, size.height, PNG_COLOR_TYPE_PALETTE, 1, pixels.data(), palette}, error);
    }
    // Black bars around the largest 4:3 box, which the scaler fills.
    std::vector<std::uint8_t> rgb(width * static_cast<std::size_t>(size.height) * 3, 0);
    const present::PictureBox box = present::fit_four_by_three(size.width, size.height);
    if (box.width > 0 && box.height > 0) {
        const std::vector<std::uint8_t> picture = scaled_rgb(screen, Crop{}, box.width, box.height);
        const std::size_t box_row = static_cast<std::size_t>(box.width) * 3;
        for (int y = 0; y < box.height; ++y)
            std::copy_n(picture.data() + static_cast<std::size_t>(y) * box_row, box_row,
                        rgb.data() + ((static_cast<std::size_t>(box.y + y) * width) + static_cast<std::size_t>(box.x)) * 3);
    }
    return write_whole(file, {size.width, size.height, PNG_COLOR_TYPE_RGB, 3, rgb.data()}, error);
}

} // namespace

bool write_png_frame(const std::filesystem::path& file, const Screen& screen, FrameSize size, std::string& error)
{
    // A large size takes a gigabyte or two: without it, this frame is lost
    // and the program goes on.
    try {
        return write_sized_frame(file, screen, size, error);
    } catch (const std::bad_alloc&) {
        error = file.string() + ": out of memory";
        return false;
    }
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
    const bool written = size_ ? write_png_frame(directory_ / name, screen, *size_, error)
                               : write_png_frame(directory_ / name, screen, error);
    if (!written) return false;
    ++count_;
    return true;
}

} // namespace pc
