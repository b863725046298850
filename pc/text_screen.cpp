/*
 * Keeps a grid of 80 x 25 cells with a write position. write() hands its characters to put(),
 * which stores a cell or obeys a control code, and calls line_feed() for code 10 and after the
 * last column. Every cursor move stays inside the grid, so put() can index the cells without a
 * check.
 */
#include "pc/text_screen.h"

#include <algorithm>

namespace pc {

void TextScreen::clear()
{
    cells_.fill(TextCell{' ', attribute_});
    column_ = 0;
    row_ = 0;
    ++generation_;
}

void TextScreen::assign(const TextCell* cells, int column, int row, std::uint8_t attribute)
{
    std::copy(cells, cells + cells_.size(), cells_.begin());
    attribute_ = attribute;
    // Also counts the change, so the copied cells need no count of their own.
    set_cursor(column, row);
}

void TextScreen::set_cursor(int column, int row)
{
    column_ = std::clamp(column, 0, text_columns - 1);
    row_ = std::clamp(row, 0, text_rows - 1);
    ++generation_;
}

void TextScreen::line_feed()
{
    if (row_ < text_rows - 1) {
        ++row_;
        return;
    }
    // The ranges overlap, but copying forward to an earlier place reads each cell before it is
    // overwritten.
    std::copy(cells_.begin() + text_columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - text_columns, cells_.end(), TextCell{' ', attribute_});
}

void TextScreen::put(std::uint8_t code)
{
    ++generation_;
    switch (code) {
    case 13: column_ = 0; return;
    case 10: line_feed(); return;
    case 8:
        if (column_ > 0) --column_;
        return;
    case 7: ++bells_; return;
    default: break;
    }
    cells_[static_cast<std::size_t>(row_ * text_columns + column_)] = TextCell{code, attribute_};
    if (++column_ == text_columns) {
        column_ = 0;
        line_feed();
    }
}

void TextScreen::write(std::string_view text)
{
    for (const char c : text) {
        if (c == '\n') put(13);
        put(static_cast<std::uint8_t>(c));
    }
}

std::string_view TextScreen::row_text(int row, std::array<char, text_columns>& buffer) const
{
    std::size_t length = 0;
    for (int column = 0; column < text_columns; ++column) {
        buffer[static_cast<std::size_t>(column)] = static_cast<char>(cell(column, row).character);
        // One past the last character that is not a blank; 0 for a blank row.
        if (cell(column, row).character != ' ') length = static_cast<std::size_t>(column) + 1;
    }
    return {buffer.data(), length};
}

} // namespace pc
