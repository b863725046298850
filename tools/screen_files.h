// The installer's picture files and their conversion to and from PNG.
//
// A screen image (.IMG) is a 4-byte header followed by the 64,000 bytes of a
// mode-19 screen, top row first, one palette index a pixel; longer files are
// read and the rest ignored.  A palette (.PAL) is 768 bytes: 256 entries of
// red, green and blue, each 0..63.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "pc/screen.h"

namespace tools {

inline constexpr int image_header_bytes = 4;
inline constexpr int image_file_bytes = image_header_bytes + pc::screen_bytes;
inline constexpr int palette_file_bytes = 256 * 3;

// Each of these returns false with a one-line reason in error.
bool read_screen_image(const std::filesystem::path& file, pc::Screen& screen, std::string& error);
bool write_screen_image(const std::filesystem::path& file, const pc::Screen& screen, std::string& error);
bool read_palette(const std::filesystem::path& file, pc::Palette& palette, std::string& error);
bool write_palette(const std::filesystem::path& file, const pc::Palette& palette, std::string& error);

// A 320x200 indexed-colour PNG of bit depth 1, 2, 4 or 8: the indices become
// the pixels and PLTE the palette, brought back to 6 bits; entries the PLTE
// lacks are black.  palette_entries, when given, receives how many the PLTE
// holds.
bool read_indexed_png(const std::filesystem::path& file, pc::Screen& screen, std::string& error,
                      int* palette_entries = nullptr);

// Looks at a picture's palette (at 6 bits) and how many entries its PNG
// held; returns why the picture is unfit, or nothing.
using PaletteCheck = std::function<std::string(const pc::Palette& palette, int entries)>;

bool image_to_png(const std::filesystem::path& image, const std::filesystem::path& palette,
                  const std::filesystem::path& png, std::string& error);
// check, when given, may refuse the picture before anything is written.
bool png_to_image(const std::filesystem::path& png, const std::filesystem::path& image,
                  const std::filesystem::path& palette, std::string& error, const PaletteCheck& check = {});

// 8-bit intensity to 6, rounded; the inverse of pc::scale_6_to_8.
constexpr std::uint8_t scale_8_to_6(std::uint8_t v) { return static_cast<std::uint8_t>((v * 63 + 127) / 255); }

} // namespace tools
