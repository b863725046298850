/*
 * Runs the whole plotter on scripted input and compares its text, exit status and final settings
 * with what is expected. Each script holds the ranges, the divisions, the angles, a key to leave
 * the picture and the answer to the last question. The expected text is built from the prompt
 * strings, and the typed numbers do not appear in it. Settings and the allocation countdown are
 * shared state, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "plot3d/services.h"
#include "plot_fixture.h"

namespace {

const std::string title = std::string(29, ' ') + "Three Dimensional Plot\n\n\n\n";
const std::string ranges =
    title + "Smallest value for x?  Largest value for x?  Smallest value for y?  Largest value for y?  ";
const std::string ask_x = "Number of divisions for x?  ";
const std::string ask_y = "Number of divisions for y?  ";
const std::string at_least_two = "? there must be at least 2 divisions\n";
const std::string too_many = "? too many cells\n";
const std::string view = "Rotation about the z-axis (degrees)?  Tilt about the resulting y-axis (degrees)?  "
                         "After the plot is displayed, press a key to continue.\n"
                         "Evaluating function...\nAdjusting perspective...\nSorting points...\n";

// The echo is the answered key as the program prints it back; it is empty when Escape is pressed
// or the input has ended.
std::string again(const std::string& echo) { return title + "Again (y or n)?  " + echo + "\n"; }

class Dialogue : public testing::Test {
protected:
    void SetUp() override
    {
        reset_plot_state();
        fail_allocation_number(0);
    }
    void TearDown() override { fail_allocation_number(0); }
};

// The limit is 8192 cells: 64 x 129 is 8256 and is refused, 64 x 128 just fits. 30,000 x 30,000 is
// 900,000,000, which cut to 16 signed bits would be -5888 and pass. 100000 cut the same way would
// be -31072 and bring the message about 2 divisions instead. In "2.5" the x prompt takes the 2,
// and the y prompt then fails on ".5" and drops that line.
TEST_F(Dialogue, WritesEveryPromptAndMessageExactly)
{
    const struct {
        const char* what;
        std::string input;
        std::string output;
        int x_divisions, y_divisions;
    } cases[] = {
        {"divisions below 2 ask again, y alone after x is accepted", "-1 1 -1 1\n1\n0\n-3\n2\n1\n4\n30 45\n\nn",
         ranges + ask_x + at_least_two + ask_x + at_least_two + ask_x + at_least_two + ask_x + ask_y + at_least_two +
             ask_y + view + again("n"),
         2, 4},
        {"64 x 129 is too many, 64 x 128 is not", "0 1 0 1\n64\n129\n64\n128\n0 0\n\nn",
         ranges + ask_x + ask_y + too_many + ask_x + ask_y + view + again("n"), 64, 128},
        {"30,000 x 30,000 does not overflow the test", "0 1 0 1\n30000 30000\n3 3\n0 0\n\nN",
         ranges + ask_x + ask_y + too_many + ask_x + ask_y + view + again("N"), 3, 3},
        {"100000 saturates and is too many", "0 1 0 1\n100000 2\n2 2\n0 0\n\nq",
         ranges + ask_x + ask_y + too_many + ask_x + ask_y + view + again("q"), 2, 2},
        {"six answers on one line", "-1 1 -1 1 20 20\n30 45\n\nn", ranges + ask_x + ask_y + view + again("n"), 20,
         20},
        {"letters keep the old value", "0 1 0 1\nx\n3\n3\n0 0\n\nn",
         ranges + ask_x + at_least_two + ask_x + ask_y + view + again("n"), 3, 3},
        {"a decimal point stops a whole number", "0 1 0 1\n2.5\n3\n0 0\n\nn",
         ranges + ask_x + ask_y + at_least_two + ask_y + view + again("n"), 2, 3},
        {"y and Y draw again; Escape ends", "0 1 0 1 2 2\n0 0\n\ny1 1\n\nY2 2\n\n\x1b",
         ranges + ask_x + ask_y + view + again("y") + view + again("Y") + view + again(""), 2, 2},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole table, so each case needs its own reset. Without it the
        // letters case would keep the 20 left by the case before and never ask again.
        reset_plot_state();
        TestMachine test(c.input);
        EXPECT_EQ(run_plotter(), 0) << c.what;
        EXPECT_EQ(test.output(), c.output) << c.what;
        EXPECT_EQ(plot_setup.x_divisions, c.x_divisions) << c.what;
        EXPECT_EQ(plot_setup.y_divisions, c.y_divisions) << c.what;
        EXPECT_FALSE(test.machine().in_graphics()) << c.what;
    }
}

TEST_F(Dialogue, ALineOfLettersLeavesTheFieldAtZero)
{
    TestMachine test("abc\n1 -1 1 4 4\n0 0\n\nn");
    run_plotter();
    EXPECT_EQ(plot_setup.x_min, 0);
    EXPECT_EQ(plot_setup.x_max, 1);
    EXPECT_EQ(plot_setup.y_min, -1);
    EXPECT_EQ(plot_setup.y_max, 1);
}

// The first newline ends the angle line, taking 10 20 with it; the second is the key that leaves
// the picture. So y is read as the answer, and 5 6 become the new angles.
TEST_F(Dialogue, TheRestOfTheAngleLineIsDroppedAfterThePicture)
{
    TestMachine test("-1 1 -1 1 4 4\n30 45 10 20\n\ny5 6\n\nn");
    run_plotter();
    EXPECT_EQ(test.output(), ranges + ask_x + ask_y + view + again("y") + view + again("n"));
    EXPECT_EQ(view_angles.rotation_deg, 5);
    EXPECT_EQ(view_angles.tilt_deg, 6);
}

TEST_F(Dialogue, ViewsAfterTheFirstAllocateNothing)
{
    // A seventh allocation would fail and end the program.
    fail_allocation_number(7);
    TestMachine test("-1 1 -1 1 4 4\n0 0\n\ny10 20\n\ny-720 1000\n\nn");
    EXPECT_EQ(run_plotter(), 0);
}

TEST_F(Dialogue, TheEndOfInputAtTheQuestionEndsTheRun)
{
    TestMachine test("0 1 0 1 4 4\n0 0\n");
    EXPECT_EQ(run_plotter(), 0);
    EXPECT_EQ(test.output(), ranges + ask_x + ask_y + view + again(""));
}

// The six numbers match the six arrays of the grid. The message comes straight after the division
// prompts, so the arrays are obtained before the angles are asked for.
TEST_F(Dialogue, AFailedAllocationEndsWithStatusFour)
{
    for (int nth = 1; nth <= 6; ++nth) {
        TestMachine test("-1 1 -1 1 8 8\n0 0\n\nn");
        fail_allocation_number(nth);
        EXPECT_EXIT(run_plotter(), testing::ExitedWithCode(4), "") << nth;
        EXPECT_EQ(test.output(), ranges + ask_x + ask_y + "Fatal error:  out of memory\n") << nth;
    }
}

TEST_F(Dialogue, TheEndOfInputEndsTheRunOnlyWhereAPromptWouldRepeat)
{
    // Division prompts and the cell check ask again: with no input left the
    // run ends there.
    for (const char* input : {"", "0 1 0 1\n", "0 1 0 1\n1\n", "0 1 0 1 100 100\n", "0 1 0 1 2\n"}) {
        TestMachine test(input);
        EXPECT_EXIT(run_plotter(), testing::ExitedWithCode(1), "^plot3d: end of input\n$") << input;
    }
    // The angles keep their values and the view is drawn.
    for (const char* input : {"0 1 0 1 2 2\n", "0 1 0 1 2 2\n30\n", "0 1 0 1 2 2\n30 45"}) {
        TestMachine test(input);
        EXPECT_EQ(run_plotter(), 0) << input;
        EXPECT_TRUE(test.output().ends_with(again(""))) << input;
    }
}

} // namespace
