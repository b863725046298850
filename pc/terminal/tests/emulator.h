// For the tests: just enough of a terminal to show what the picture sent.
// It keeps a grid of text cells (symbol and colours) and, beneath it, the
// pixels that sixel, kitty and iTerm2 images painted, and it fails loudly
// on what it does not understand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::terminal::testing {

// A colour as 0xRRGGBB, or an entry of the 256-colour set as
// indexed | n.
inline constexpr std::uint32_t indexed = 0x1000000;
inline constexpr std::uint32_t unpainted = 0xff000000;

struct TextCell {
    char32_t symbol = 0; // 0: nothing written since the screen was cleared
    std::uint32_t foreground = 0, background = 0;
};

class Emulator {
public:
    Emulator(int columns, int rows, int cell_width, int cell_height);

    // Takes the bytes; false with error() set on a sequence it cannot read.
    bool feed(std::string_view bytes);
    const std::string& error() const { return error_; }

    std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    const TextCell& cell(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    int images() const { return images_; }       // drawn since the counts were reset
    int symbols() const { return symbols_; }     // cells written since the counts were reset
    void reset_counts() { images_ = symbols_ = 0; }

private:
    bool control_sequence(std::string_view parameters, char final_byte);
    bool sixels(std::string_view body);
    bool kitty(std::string_view body);
    bool iterm(std::string_view body);
    void paint(int x, int y, std::uint32_t colour);
    bool place(const std::vector<std::uint8_t>& rgba, int width, int height, int bytes_per_pixel);
    bool fail(std::string message);

    int columns_, rows_, cell_width_, cell_height_, width_, height_;
    int column_ = 0, row_ = 0;
    std::uint32_t foreground_ = 0xffffff, background_ = 0;
    std::vector<TextCell> cells_;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint8_t> kitty_payload_;
    std::string kitty_first_;
    int images_ = 0, symbols_ = 0;
    std::string error_;
};

// Standard base64, padding allowed.
std::vector<std::uint8_t> decode_base64(std::string_view text, bool& ok);

} // namespace pc::terminal::testing
