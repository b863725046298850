// The machine's doors as it sees them: a display's redraw requests and the
// console terminal's clearing of the text screen.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include "pc/machine.h"

namespace {

// The counters live in the test and are reached by pointer, because the display itself is moved
// into the machine and can no longer be read directly. Both pointers must be set before the first
// poll.
class CountingDisplay final : public pc::Display {
public:
    void present(const pc::Screen&, std::optional<pc::MouseState>) override { ++*presents; }
    // Reading the request also clears it, so one request leads to one extra present and not to one
    // at each poll.
    bool take_redraw() override { return std::exchange(*redraw, false); }
    int* presents;
    bool* redraw;
};

class CountingTerminal final : public pc::ConsoleTerminal {
public:
    explicit CountingTerminal(int* clears) : clears_(clears) {}
    void enter_raw_mode(int) override {}
    void leave_raw_mode() override {}
    void clear_text_screen(std::FILE*) override { ++*clears_; }

private:
    int* clears_;
};

TEST(Machine, PresentsTheUnchangedScreenAgainWhenTheDisplayAsks)
{
    int presents = 0;
    bool redraw = false;
    auto display = std::make_unique<CountingDisplay>();
    display->presents = &presents;
    display->redraw = &redraw;
    pc::Machine machine(pc::Console(-1, stdout, "test"), std::move(display));
    machine.set_video_mode(pc::graphics_mode);
    machine.poll_key();
    machine.poll_key();
    EXPECT_EQ(presents, 1) << "an unchanged screen is presented once";
    redraw = true;
    machine.poll_key();
    EXPECT_EQ(presents, 2);
    EXPECT_FALSE(redraw) << "the request is taken";
}

TEST(Machine, LeavingGraphicsClearsTheConsolesTerminalOnly)
{
    int controller, device;
    ASSERT_EQ(openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    // The stream takes over the descriptor, so fclose closes the device side and the test closes
    // just the controller itself.
    std::FILE* terminal_output = fdopen(device, "w");
    std::FILE* pipe_output = std::tmpfile();
    ASSERT_TRUE(terminal_output && pipe_output);
    // A pseudoterminal counts as a terminal and a temporary file does not, so the same mode
    // changes expect 1 clear and 0.
    const struct {
        std::FILE* output;
        int clears;
    } cases[] = {{terminal_output, 1}, {pipe_output, 0}};
    for (const auto& c : cases) {
        int clears = 0;
        pc::Console console(-1, c.output, "test");
        // Ownership goes to the console, then to the machine; both are rebuilt for each case with
        // a fresh count.
        console.set_terminal(std::make_unique<CountingTerminal>(&clears));
        pc::Machine machine(std::move(console), pc::make_null_display());
        machine.set_video_mode(pc::text_mode);
        EXPECT_EQ(clears, 0) << "the text screen was on already";
        machine.set_video_mode(pc::graphics_mode);
        machine.set_video_mode(pc::text_mode);
        EXPECT_EQ(clears, c.clears);
    }
    std::fclose(terminal_output);
    std::fclose(pipe_output);
    close(controller);
}

} // namespace
