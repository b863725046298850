// The PC's text mode: 80 x 25 cells, each a code page 437 character and an
// attribute, and the cursor at the write position, written the way the
// BIOS's teletype output writes it.  It holds no pixels; a display draws it
// (see pc/font/text_image.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;
// Light grey on black.
inline constexpr std::uint8_t default_attribute = 0x07;

struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = default_attribute;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

class TextScreen {
public:
    // Every cell blank in the current attribute, the cursor at the top left.
    void clear();

    // One character as the teletype writes it: 13 returns to column 0,
    // 10 moves down a row, 8 moves back a column (never past column 0),
    // 7 rings the bell; any other code is shown.  Text that passes the last
    // column goes on at the start of the next row, and text that passes the
    // last row scrolls the screen up by one.
    void put(std::uint8_t code);
    // Text as the C library writes it to the console: each "\n" as 13 and 10.
    void write(std::string_view text);

    // The attribute of the cells written from now on, and of blank rows.
    void set_attribute(std::uint8_t attribute) { attribute_ = attribute; }
    std::uint8_t attribute() const { return attribute_; }

    const TextCell& cell(int column, int row) const
    {
        return cells_[static_cast<std::size_t>(row * text_columns + column)];
    }
    // The whole screen at once, as another copy of it has it (a module's
    // copy of the program's screen): 80 x 25 cells row by row, the cursor
    // and the attribute.
    void assign(const TextCell* cells, int column, int row, std::uint8_t attribute);
    // Moves the write position; positions off the screen are clamped to it.
    void set_cursor(int column, int row);
    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }
    // The line of text a row shows, blanks on the right dropped.
    std::string_view row_text(int row, std::array<char, text_columns>& buffer) const;

    // Grows with every change of cells or cursor, so that a viewer can tell
    // whether the screen changed since it last looked.
    std::uint64_t generation() const { return generation_; }
    // How often the bell has rung.
    std::uint64_t bells() const { return bells_; }

private:
    void line_feed();

    std::array<TextCell, text_columns * text_rows> cells_{};
    int column_ = 0;
    int row_ = 0;
    std::uint8_t attribute_ = default_attribute;
    std::uint64_t generation_ = 0;
    std::uint64_t bells_ = 0;
};

} // namespace pc
