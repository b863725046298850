#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "pc/terminal/input.h"

namespace {

// The terminal's reports through a pipe, for a picture three times as
// large from the third cell of the second row (10 x 20 pixel cells).
struct Reports {
    Reports(bool pixel_mouse)
    {
        EXPECT_EQ(pipe(fds), 0);
        placement->layout = pc::terminal::lay_out(pc::terminal::Protocol::sixel, {100, 40, 1000, 800});
        placement->pixel_mouse = pixel_mouse;
        input = pc::terminal::make_terminal_input(fds[0], true, placement);
    }
    ~Reports()
    {
        input.reset();
        close(fds[0]);
        close(fds[1]);
    }
    void send(const std::string& bytes) { EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    int fds[2] = {-1, -1};
    std::shared_ptr<pc::terminal::Placement> placement = std::make_shared<pc::terminal::Placement>();
    std::unique_ptr<pc::InputDevice> input;
};

TEST(TerminalMouse, AClickWhoseReportsArriveTogetherIsSeenDownThenUp)
{
    Reports reports(true);
    // Pixel 20 + 3 * 100 + 1, 20 + 360 (1-based in the reports).
    reports.send("\x1b[<0;322;381M\x1b[<0;322;381m");
    const pc::MouseState down = reports.input->read_mouse();
    EXPECT_EQ(down, (pc::MouseState{100, 100, pc::left_button}));
    const pc::MouseState up = reports.input->read_mouse();
    EXPECT_EQ(up, (pc::MouseState{100, 100, 0}));
}

TEST(TerminalMouse, CellReportsMapThroughThePicturesPlace)
{
    Reports reports(false);
    // Cell 52, 20 (1-based 53, 21): image pixel 505, 390 -> screen 168, 108.
    reports.send("\x1b[<0;53;21M");
    EXPECT_EQ(reports.input->read_mouse(), (pc::MouseState{168, 108, pc::left_button}));
}

} // namespace
