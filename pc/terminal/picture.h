// The screen drawn on a terminal, sending only what changed since the last
// picture: in symbols that libchafa picks, or as images of the pixel
// protocols (sixels with the screen's own colours, kitty's and iTerm2's
// compressed; chafa's encoders where those cannot be made).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/input_device.h"
#include "pc/screen.h"
#include "pc/terminal/display.h"
#include "pc/terminal/graphics.h"
#include "pc/terminal/layout.h"

namespace pc::terminal {

// The picture as the terminal was last sent it, and the bytes that bring
// it to the next one.  The first picture, and any after a change of the
// terminal's size, clears the screen and sends everything; after that a
// pixel protocol sends the bands of cell rows that changed, as images
// placed over the old ones, and symbols send the changed cells.
class Picture final : public TerminalPicture {
public:
    explicit Picture(const Capabilities& capabilities);
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The screen with the cell under the pointer, if any, in inverted
    // colours.  Nothing when nothing changed.
    std::string update(const Screen& screen, std::optional<MouseState> pointer, const TerminalSize& size) override;

    // The next update sends everything, as after the screen was cleared.
    void forget() override;

    // Where the last update placed the picture.
    const Layout& layout() const override { return layout_; }

    const Capabilities& capabilities() const override { return capabilities_; }

private:
    struct SymbolCell {
        std::uint32_t symbol = 0;
        std::int32_t foreground = -1, background = -1;
        friend bool operator==(const SymbolCell&, const SymbolCell&) = default;
    };

    // The terminal's colours while symbols go out; -2: not known.
    struct Colours {
        std::int32_t foreground = -2, background = -2;
    };

    void compose(const Screen& screen, std::optional<MouseState> pointer);
    std::vector<std::pair<int, int>> changed_cells(bool everything) const;
    void send_changed_bands(std::string& out, bool everything);
    void send_band(std::string& out, int first_row, int last_row, int first_column, int last_column);
    bool append_own_sixels(std::string& out, const std::vector<std::uint8_t>& part, int width, int height);
    void send_changed_symbols(std::string& out);
    void send_symbol_rows(std::string& out, int first_row, int end_row, bool everything, Colours& current);
    void move_to(std::string& out, int column, int row);

    Capabilities capabilities_;
    struct Chafa;
    std::unique_ptr<Chafa> chafa_;
    Layout layout_;
    bool drawn_ = false;
    // The image as RGBA bytes, this time and as last sent.
    std::vector<std::uint8_t> image_, sent_image_;
    std::vector<SymbolCell> sent_cells_;
};

} // namespace pc::terminal
