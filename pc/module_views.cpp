/*
 * Lends a screen out as plain C pointers and, on the receiving side, rebuilds it as an object of
 * the module's own. view_of copies no pixels or cells, so a view holds only while its screen
 * lives; update compares the view with the last one it took and, when they differ, copies all of
 * it.
 */
#include "pc/module_views.h"

#include <cstring>

namespace pc {

// The views point into the screens' own arrays, whose elements are bytes.
static_assert(sizeof(Rgb6) == 3 && sizeof(Palette) == 3 * 256);
static_assert(sizeof(TextCell) == 2);

pc_screen_view view_of(const Screen& screen)
{
    return {screen.pixels().data(), &screen.palette()[0].red, screen.generation()};
}

pc_text_view view_of(const TextScreen& text)
{
    return {&text.cell(0, 0).character, text.cursor_column(), text.cursor_row(), text.attribute(),
            text.generation()};
}

const Screen& ScreenCopy::update(const pc_screen_view& view)
{
    if (view.pixels == source_ && view.generation == generation_) return screen_;
    std::memcpy(screen_.memory(), view.pixels, screen_bytes);
    screen_.mark_changed();
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* entry = view.palette + 3 * i;
        screen_.set_palette_entry(i, Rgb6{entry[0], entry[1], entry[2]});
    }
    source_ = view.pixels;
    generation_ = view.generation;
    return screen_;
}

const TextScreen& TextScreenCopy::update(const pc_text_view& view)
{
    if (view.cells == source_ && view.generation == generation_) return text_;
    TextCell cells[text_columns * text_rows];
    // Cell i lies at bytes 2i and 2i + 1, character first: cell 81, row 1 column 1, is bytes 162
    // and 163.
    for (int i = 0; i < text_columns * text_rows; ++i) cells[i] = TextCell{view.cells[2 * i], view.cells[2 * i + 1]};
    text_.assign(cells, view.cursor_column, view.cursor_row, view.attribute);
    source_ = view.cells;
    generation_ = view.generation;
    return text_;
}

} // namespace pc
