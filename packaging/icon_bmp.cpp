// Writes a program's icon as a 24-bit BMP, the one picture format that
// SDL reads by itself, for the window module to set as its window's icon
// without a PNG decoder of its own.
//
//   icon_bmp ICON.png ICON.bmp
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_bmp ICON.png ICON.bmp\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "icon_bmp: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_BGR;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon_bmp: %s: %s\n", argv[1], image.message);
        return 1;
    }
    const std::uint32_t width = image.width, height = image.height;
    const std::uint32_t row_bytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t header_bytes = 14 + 40;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, header_bytes + row_bytes * height);
    put32(out, 0);
    put32(out, header_bytes);
    put32(out, 40); // BITMAPINFOHEADER
    put32(out, width);
    put32(out, height); // rows bottom up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // BI_RGB
    put32(out, row_bytes * height);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (std::uint32_t y = height; y-- > 0;) {
        const png_byte* row = &pixels[static_cast<std::size_t>(y) * width * 3];
        out.insert(out.end(), row, row + width * 3);
        out.resize(out.size() + (row_bytes - width * 3), 0);
    }
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "icon_bmp: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
