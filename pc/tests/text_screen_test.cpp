/*
 * Drives the PC text screen through its public calls: a test starts from a cleared screen, writes
 * text or moves the cursor, then reads back cells, row text, cursor and counters. State carries
 * over from step to step inside a test, so the order of its writes matters, while the tests share
 * nothing. Columns and rows count from zero, which makes column 79, row 24 the last cell.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pc/text_screen.h"

namespace {

// row_text() gives a view into the local buffer, so the text is copied into a string before the
// buffer goes. Blanks on the right are dropped, and a blank row compares equal to "".
std::string row(const pc::TextScreen& screen, int r)
{
    std::array<char, pc::text_columns> buffer;
    return std::string(screen.row_text(r, buffer));
}

pc::TextScreen cleared()
{
    pc::TextScreen screen;
    screen.clear();
    return screen;
}

TEST(TextScreen, StartsBlankInLightGreyWithTheCursorHome)
{
    const pc::TextScreen screen = cleared();
    for (int r = 0; r < pc::text_rows; ++r)
        for (int c = 0; c < pc::text_columns; ++c) ASSERT_EQ(screen.cell(c, r), (pc::TextCell{' ', 7}));
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_EQ(screen.cursor_row(), 0);
}

TEST(TextScreen, WritesLinesAsTheCLibraryDoes)
{
    pc::TextScreen screen = cleared();
    screen.write("Smallest value for x?  ");
    // The two blanks at the end count for the cursor, though row_text() would drop them.
    EXPECT_EQ(screen.cursor_column(), 23);
    screen.write("1\nnext");
    EXPECT_EQ(row(screen, 0), "Smallest value for x?  1");
    EXPECT_EQ(row(screen, 1), "next");
    EXPECT_EQ(screen.cursor_column(), 4);
    EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(TextScreen, TeletypeControls)
{
    pc::TextScreen screen = cleared();
    screen.write("abc");
    // A line feed alone keeps the column, a carriage return alone the row.
    screen.put(10);
    EXPECT_EQ(screen.cursor_column(), 3);
    EXPECT_EQ(screen.cursor_row(), 1);
    screen.put(13);
    EXPECT_EQ(screen.cursor_column(), 0);
    // Backspace moves back without erasing, and stops at column 0.
    screen.put(8);
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_EQ(screen.cursor_row(), 1);
    screen.write("xy\b");
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(row(screen, 1), "xy");
    // Z lands on the y that the backspace left at column 1, and the cursor moves on to 2.
    screen.put('Z');
    EXPECT_EQ(row(screen, 1), "xZ");
    // The bell rings and leaves the screen and cursor alone.
    const auto before = screen.bells();
    screen.put(7);
    EXPECT_EQ(screen.bells(), before + 1);
    EXPECT_EQ(row(screen, 1), "xZ");
    EXPECT_EQ(screen.cursor_column(), 2);
    // Other control codes are characters of their own.
    screen.put(1);
    EXPECT_EQ(screen.cell(2, 1).character, 1);
}

TEST(TextScreen, WrapsAtColumn80)
{
    pc::TextScreen screen = cleared();
    // Fills columns 0 to 78, so the cursor waits in the last column and the next character wraps.
    screen.write(std::string(79, 'a'));
    EXPECT_EQ(screen.cursor_column(), 79);
    screen.put('b');
    EXPECT_EQ(screen.cell(79, 0).character, 'b');
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_EQ(screen.cursor_row(), 1);
    screen.put('c');
    EXPECT_EQ(row(screen, 1), "c");
    // A line end right after the wrap gives one more row, as on the PC.
    screen.write(std::string(79, 'd') + "\n");
    // The c and 79 d's fill row 1 and wrap to row 2; the line end then leads to row 3.
    EXPECT_EQ(screen.cursor_row(), 3);
}

TEST(TextScreen, ScrollsByOneRowInTheCurrentAttribute)
{
    pc::TextScreen screen = cleared();
    for (int r = 0; r < pc::text_rows; ++r) screen.write("line " + std::to_string(r) + (r + 1 < 25 ? "\n" : ""));
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(row(screen, 24), "line 24");
    screen.set_attribute(0x1E);
    screen.write("\nlast");
    EXPECT_EQ(row(screen, 0), "line 1");
    EXPECT_EQ(row(screen, 23), "line 24");
    EXPECT_EQ(row(screen, 24), "last");
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cell(0, 24).attribute, 0x1E);
    // Nothing was written here: the colour comes from the blank row the scroll brought in.
    EXPECT_EQ(screen.cell(79, 24), (pc::TextCell{' ', 0x1E}));
    // Scrolled cells keep the attribute they were written with.
    EXPECT_EQ(screen.cell(0, 23).attribute, 7);
    // Writing into the last cell scrolls as well.
    screen.set_cursor(79, 24);
    screen.put('!');
    EXPECT_EQ(screen.cell(79, 23).character, '!');
    EXPECT_EQ(row(screen, 24), "");
    EXPECT_EQ(screen.cursor_column(), 0);
}

TEST(TextScreen, CursorAndClearing)
{
    pc::TextScreen screen = cleared();
    screen.set_cursor(100, -3);
    EXPECT_EQ(screen.cursor_column(), 79);
    EXPECT_EQ(screen.cursor_row(), 0);
    screen.write("x");
    const auto changed = screen.generation();
    screen.clear();
    EXPECT_GT(screen.generation(), changed);
    EXPECT_EQ(row(screen, 0), "");
    EXPECT_EQ(row(screen, 1), "");
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_EQ(screen.cursor_row(), 0);
}

} // namespace
