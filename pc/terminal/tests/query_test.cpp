#include <gtest/gtest.h>

#include "pc/terminal/query.h"

namespace {

TEST(TerminalAnswers, ReadWhatTheTerminalSaysAboutItself)
{
    const struct {
        const char* replies;
        bool answered;
        int cell_width, cell_height;
        bool pixel_mouse, sixels;
    } cases[] = {
        // xterm -ti vt340: no cell size (a window operation it refuses).
        {"\x1b[?1016;1$y\x1b[?63;1;2;4;6;9;15;16;22;28c", true, 0, 0, true, true},
        // A terminal with the cell size and 1016 known but reset, no sixels.
        {"\x1b[6;20;10t\x1b[?1016;2$y\x1b[?62;22c", true, 10, 20, true, false},
        // 1016 unknown (0) or always reset (4).
        {"\x1b[?1016;0$y\x1b[?1;2c", true, 0, 0, false, false},
        {"\x1b[?1016;4$y\x1b[?64;4c", true, 0, 0, false, true},
        // A key typed meanwhile stays out of the answers; a 4 that is the
        // terminal class, not an attribute, is no sixel.
        {"a\x1b[6;16;8t\x1b[?4c", true, 8, 16, false, false},
        // Nothing came back, or it was cut short.
        {"", false, 0, 0, false, false},
        {"\x1b[6;20;10t\x1b[?63;4", false, 10, 20, false, false},
    };
    for (const auto& c : cases) {
        const pc::terminal::TerminalAnswers answers = pc::terminal::read_answers(c.replies);
        SCOPED_TRACE(testing::PrintToString(std::string(c.replies)));
        EXPECT_EQ(answers.answered, c.answered);
        EXPECT_EQ(answers.cell_width, c.cell_width);
        EXPECT_EQ(answers.cell_height, c.cell_height);
        EXPECT_EQ(answers.pixel_mouse, c.pixel_mouse);
        EXPECT_EQ(answers.sixels, c.sixels);
    }
}

} // namespace
