// The copies a display module keeps of the screens it is shown through
// the C views: the same pixels, palette and cells, and a generation that
// moves exactly when the original's does, so that a window or a terminal
// picture skips what did not change, as it does with the original.
#include <gtest/gtest.h>

#include "pc/module_views.h"

namespace {

TEST(ScreenCopy, FollowsTheScreenAndMovesItsGenerationOnlyWithIt)
{
    pc::Screen screen;
    screen.set_pixel(3, 4, 200);
    screen.set_palette_entry(200, pc::Rgb6{1, 2, 63});
    pc::ScreenCopy copy;
    const pc::Screen& first = copy.update(pc::view_of(screen));
    EXPECT_EQ(first.pixels(), screen.pixels());
    EXPECT_EQ(first.palette(), screen.palette());

    const auto generation = first.generation();
    copy.update(pc::view_of(screen));
    EXPECT_EQ(first.generation(), generation) << "an unchanged screen was copied again";

    screen.set_pixel(319, 199, 7);
    const pc::Screen& second = copy.update(pc::view_of(screen));
    EXPECT_NE(second.generation(), generation);
    EXPECT_EQ(second.pixel(319, 199), 7);

    // Another screen at the same generation is still another picture.
    pc::Screen other;
    while (other.generation() < screen.generation()) other.set_pixel(0, 0, 9);
    ASSERT_EQ(other.generation(), screen.generation());
    EXPECT_EQ(copy.update(pc::view_of(other)).pixels(), other.pixels());
}

TEST(TextScreenCopy, FollowsCellsCursorAndAttribute)
{
    pc::TextScreen text;
    text.set_attribute(0x1e);
    text.write("Again (y or n)?\n");
    text.set_cursor(79, 24);
    pc::TextScreenCopy copy;
    const pc::TextScreen& seen = copy.update(pc::view_of(text));
    for (int row = 0; row < pc::text_rows; ++row)
        for (int column = 0; column < pc::text_columns; ++column)
            ASSERT_EQ(seen.cell(column, row), text.cell(column, row)) << column << "," << row;
    EXPECT_EQ(seen.cursor_column(), 79);
    EXPECT_EQ(seen.cursor_row(), 24);
    EXPECT_EQ(seen.attribute(), 0x1e);

    const auto generation = seen.generation();
    copy.update(pc::view_of(text));
    EXPECT_EQ(seen.generation(), generation);
    text.put('x');
    EXPECT_NE(copy.update(pc::view_of(text)).generation(), generation);
}

} // namespace
