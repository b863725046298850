/*
 * Reads and writes the raw screen and palette files and converts them to and from indexed PNG. Raw
 * files go through read_bytes, which caps how much is read, and write_bytes, which replaces the
 * target in one step. PNG input goes through decode, which reports a PngProblem that
 * read_indexed_png turns into text once libpng is finished. The two conversions at the end join
 * these parts with a pc::Screen in between, and read and check their whole input before they
 * write.
 */
#include "tools/screen_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc/png_frame.h"

namespace tools {
namespace {

std::string failure(const std::filesystem::path& file, const std::string& reason)
{
    return file.string() + ": " + reason;
}

// At most `limit` bytes of the file, however much more it holds (/dev/zero
// included); `size` is then how much it holds, where the host can tell.
bool read_bytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::size_t limit,
                std::string& size, std::string& error)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        error = failure(file, std::strerror(errno));
        return false;
    }
    // The buffer is made as long as the limit for fread to fill, then cut to what arrived. Callers
    // judge the file by that final length.
    bytes.assign(limit, 0);
    const std::size_t got = std::fread(bytes.data(), 1, limit, in);
    bytes.resize(got);
    const bool ok = !std::ferror(in);
    if (!ok) error = failure(file, std::strerror(errno));
    struct stat st;
    // A short read means the end was reached, so the count is the size. Otherwise a regular file
    // is asked for its size, and a device or pipe gets a lower bound: with limit 769, "more than
    // 768".
    if (got < limit) size = std::to_string(got);
    else if (::fstat(::fileno(in), &st) == 0 && S_ISREG(st.st_mode)) size = std::to_string(st.st_size);
    else size = "more than " + std::to_string(limit - 1);
    std::fclose(in);
    return ok;
}

// Written under a name of its own and renamed over `file` once whole, so
// that a failure never leaves half a file or truncates the old one.
bool write_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    // Kept in the target's own directory, because rename cannot move a file across file systems.
    // The process id keeps two running programs apart.
    const std::string temporary = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    // O_EXCL makes open fail if the name is already there, even as a symbolic link. That failure
    // returns without unlink, so a file this call did not create stays.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = failure(file, std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped; a
        // call interrupted by a signal is simply repeated.
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    bool ok = done == bytes.size();
    if (!ok) error = failure(file, std::strerror(errno));
    // close can be the first to report a failed write, so it counts too. It is called whatever ok
    // says, but an earlier error keeps its message.
    if (::close(fd) != 0 && ok) {
        error = failure(file, std::strerror(errno));
        ok = false;
    }
    // Reached with all bytes written and the descriptor closed; until this call the old file is
    // untouched.
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = failure(file, std::strerror(errno));
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// What went wrong in decoding, told apart without building strings inside
// the frame libpng may leave through longjmp.
enum class PngProblem { none, not_png, libpng, not_indexed, wrong_size, no_palette };

// Filled in before the size is tested, so that the message for wrong_size can give the
// measurements found.
struct PngHeader {
    png_uint_32 width = 0, height = 0;
};

// Frees libpng's structures on every return from decode. It is declared before setjmp, and a
// longjmp lands back in decode's own frame, so the destructor still runs on the failing path.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

extern "C" void png_read_failed(png_structp png, png_const_charp message)
{
    // This is the address of decode's reason, handed to png_create_read_struct; the string
    // outlives the jump because it belongs to decode's caller.
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    // libpng requires that an error handler does not return; this resumes at the setjmp in decode.
    png_longjmp(png, 1);
}

// Warnings are dropped and decoding carries on.
extern "C" void png_read_warned(png_structp, png_const_charp) {}

PngProblem decode(std::FILE* in, pc::Screen& screen, PngHeader& header, int& palette_entries, std::string& reason)
{
    png_byte signature[8];
    // These 8 bytes are now used up, which is why png_set_sig_bytes must tell libpng not to expect
    // them again.
    if (std::fread(signature, 1, sizeof signature, in) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
        return PngProblem::not_png;

    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, png_read_failed, png_read_warned);
    if (!reader.png) return PngProblem::libpng;
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) return PngProblem::libpng;
    // Has to stand before the first reading call: an error in any call below comes back here with
    // a nonzero value.
    if (setjmp(png_jmpbuf(reader.png))) return PngProblem::libpng;

    png_init_io(reader.png, in);
    png_set_sig_bytes(reader.png, 8);
    png_read_info(reader.png, reader.info);
    header.width = png_get_image_width(reader.png, reader.info);
    header.height = png_get_image_height(reader.png, reader.info);
    // Colour type comes before size, so an RGB picture of the wrong size is reported as not
    // indexed.
    if (png_get_color_type(reader.png, reader.info) != PNG_COLOR_TYPE_PALETTE) return PngProblem::not_indexed;
    if (header.width != pc::screen_width || header.height != pc::screen_height) return PngProblem::wrong_size;
    png_colorp entries = nullptr;
    int count = 0;
    if (!png_get_PLTE(reader.png, reader.info, &entries, &count)) return PngProblem::no_palette;
    palette_entries = count;

    for (int i = 0; i < 256; ++i) {
        const png_color c = i < count ? entries[i] : png_color{0, 0, 0};
        // From here on the caller's screen is being changed, and a later libpng error leaves it
        // part filled. An 8-bit 128 becomes (128 * 63 + 127) / 255 = 32.
        screen.set_palette_entry(i, {scale_8_to_6(c.red), scale_8_to_6(c.green), scale_8_to_6(c.blue)});
    }
    // Indices of 1, 2 or 4 bits come out one to a byte.
    png_set_packing(reader.png);
    // Lets png_read_image make all the passes of an interlaced picture; like the packing, it must
    // be set before png_read_update_info.
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    png_bytep rows[pc::screen_height];
    // libpng decodes straight into the screen's memory, one byte a pixel. That fits because the
    // size was checked and packing widens the smaller indices.
    for (int y = 0; y < pc::screen_height; ++y) rows[y] = screen.memory() + y * pc::screen_width;
    png_read_image(reader.png, rows);
    png_read_end(reader.png, nullptr);
    screen.mark_changed();
    return PngProblem::none;
}

} // namespace

bool read_screen_image(const std::filesystem::path& file, pc::Screen& screen, std::string& error)
{
    // The installer reads one screen's bytes and ignores the rest.
    std::vector<std::uint8_t> bytes;
    std::string size;
    // The limit is exactly one image, so a longer file fills it and passes, while a shorter one
    // fails the test below.
    if (!read_bytes(file, bytes, image_file_bytes, size, error)) return false;
    if (bytes.size() < image_file_bytes) {
        error = failure(file, size + " bytes; a screen image holds at least " +
                                  std::to_string(image_file_bytes));
        return false;
    }
    // The header's 4 bytes are skipped without being looked at.
    std::memcpy(screen.memory(), bytes.data() + image_header_bytes, pc::screen_bytes);
    screen.mark_changed();
    return true;
}

bool write_screen_image(const std::filesystem::path& file, const pc::Screen& screen, std::string& error)
{
    std::vector<std::uint8_t> bytes(image_header_bytes, 0);
    bytes.insert(bytes.end(), screen.pixels().begin(), screen.pixels().end());
    return write_bytes(file, bytes, error);
}

bool read_palette(const std::filesystem::path& file, pc::Palette& palette, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    std::string size;
    // One byte more than a palette holds, so that a file that is too long shows up as 769 bytes
    // and is refused.
    if (!read_bytes(file, bytes, palette_file_bytes + 1, size, error)) return false;
    if (bytes.size() != palette_file_bytes) {
        error = failure(file, size + " bytes; a palette holds " +
                                  std::to_string(palette_file_bytes));
        return false;
    }
    // All bytes are checked before the first entry is stored, so a refused file leaves the
    // caller's palette as it was.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] > 63) {
            error = failure(file, "byte " + std::to_string(i) + " is " + std::to_string(bytes[i]) +
                                      "; palette values run 0..63");
            return false;
        }
    }
    // Entry 11, for example, comes from bytes 33, 34 and 35.
    for (std::size_t i = 0; i < 256; ++i) palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return true;
}

bool write_palette(const std::filesystem::path& file, const pc::Palette& palette, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(palette_file_bytes);
    for (const pc::Rgb6& c : palette) bytes.insert(bytes.end(), {c.red, c.green, c.blue});
    return write_bytes(file, bytes, error);
}

bool read_indexed_png(const std::filesystem::path& file, pc::Screen& screen, std::string& error, int* palette_entries)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        error = failure(file, std::strerror(errno));
        return false;
    }
    PngHeader header;
    std::string reason;
    int entries = 0;
    const PngProblem problem = decode(in, screen, header, entries, reason);
    // Set on failure too; it is 0 if decoding stopped before the palette was reached.
    if (palette_entries) *palette_entries = entries;
    std::fclose(in);
    switch (problem) {
    case PngProblem::none: return true;
    case PngProblem::not_png: error = failure(file, "not a PNG file"); break;
    case PngProblem::libpng: error = failure(file, reason.empty() ? "cannot be decoded" : reason); break;
    case PngProblem::not_indexed: error = failure(file, "not an indexed-colour PNG"); break;
    case PngProblem::no_palette: error = failure(file, "indexed-colour PNG without a palette"); break;
    case PngProblem::wrong_size:
        error = failure(file, std::to_string(header.width) + "x" + std::to_string(header.height) +
                                  " pixels; a screen image is 320x200");
        break;
    }
    return false;
}

bool image_to_png(const std::filesystem::path& image, const std::filesystem::path& palette,
                  const std::filesystem::path& png, std::string& error)
{
    pc::Screen screen;
    pc::Palette colours;
    if (!read_screen_image(image, screen, error) || !read_palette(palette, colours, error)) return false;
    // write_png_frame is given just the screen, so the colours have to be put into it first.
    for (int i = 0; i < 256; ++i) screen.set_palette_entry(i, colours[static_cast<std::size_t>(i)]);
    return pc::write_png_frame(png, screen, error);
}

bool png_to_image(const std::filesystem::path& png, const std::filesystem::path& image,
                  const std::filesystem::path& palette, std::string& error, const PaletteCheck& check)
{
    pc::Screen screen;
    int entries = 0;
    if (!read_indexed_png(png, screen, error, &entries)) return false;
    if (check) {
        const std::string problem = check(screen.palette(), entries);
        if (!problem.empty()) {
            error = failure(png, problem);
            return false;
        }
    }
    // The palette is written only after the image has been put in place.
    return write_screen_image(image, screen, error) && write_palette(palette, screen.palette(), error);
}

} // namespace tools
