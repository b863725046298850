/*
 * Turns rows of 8-bit RGB triples into a PNG through libpng, either to an open FILE* or onto the
 * end of a byte vector. Both public overloads pass their destination as an untyped sink to one
 * shared encoder, with a write callback for the vector. A libpng error stores its message in the
 * caller's reason string and jumps back into the encoder, which frees its structures and returns
 * false.
 */
#include "pc/rgb_png.h"

#include <png.h>
#include <zlib.h>

namespace pc {
namespace {

// libpng must not get control back from an error handler, so the message is copied out first and
// the jump comes last.
extern "C" void png_write_failed(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

extern "C" void png_append(png_structp png, png_bytep data, png_size_t length)
{
    auto* into = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    into->insert(into->end(), data, data + length);
}

// The PNG of rgb through libpng's output to sink: write as
// png_set_write_fn takes it, null for its own fwrite to a FILE*.  Kept apart
// so that nothing with a destructor lives in the frame that libpng may
// leave through longjmp.
bool encode(void* sink, png_rw_ptr write, std::span<const std::uint8_t> rgb, int width, int height, PngPacking packing,
            std::string& reason)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, png_write_failed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failures, since it is also null when png could not be created.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        reason = "out of memory";
        return false;
    }
    // The first pass returns 0 and goes on; a jump from png_write_failed arrives here again with a
    // nonzero value. Neither png nor info changes after this point, so both still hold what must
    // be freed. Bytes already sent to the sink stay there.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (packing == PngPacking::quick) {
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_write_info(png, info);
    // Row y starts at y * width * 3: at width 320, row 2 begins at byte 1920. rgb must hold height
    // such rows, as the span's index is not checked.
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool encode_rgb_png(std::FILE* out, std::span<const std::uint8_t> rgb, int width, int height, std::string& reason)
{
    return encode(out, nullptr, rgb, width, height, PngPacking::standard, reason);
}

bool encode_rgb_png(std::vector<std::uint8_t>& png, std::span<const std::uint8_t> rgb, int width, int height,
                    PngPacking packing, std::string& reason)
{
    return encode(&png, png_append, rgb, width, height, packing, reason);
}

} // namespace pc
