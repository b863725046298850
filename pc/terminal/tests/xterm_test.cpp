// The installer in xterm as a VT340 on a private X server.  Nothing names
// the protocol: chafa's database knows TERM=xterm for no pixels, but the
// terminal's device attributes say sixels.  The options screen,
// screenshot, is its frame at twice the size, text and all; clicks on the
// picture, reported in pixels, reach the right controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "pc/window/tests/desktop_test.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::window::testing;
using std::chrono::milliseconds;

constexpr milliseconds step_limit{15000};
constexpr int scale = 2;

// Where the picture is in the screenshot, found as the offset at which
// the frame, scaled, matches best; and how many pixels differ there
// (beyond the few levels that sixel colours lose).
struct Match {
    int x = 0, y = 0;
    int differing = -1;
};

bool close_to(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > 3) return false;
    return true;
}

std::uint32_t scaled(const Image& frame, int x, int y)
{
    return frame.at(x / scale, (2 * y + 1) * 200 / (2 * 240 * scale));
}

int differing(const Image& shot, const Image& frame, int left, int top, int step)
{
    int count = 0;
    for (int y = 0; y < 240 * scale; y += step)
        for (int x = 0; x < 320 * scale; x += step)
            if (!close_to(shot.at(left + x, top + y), scaled(frame, x, y))) ++count;
    return count;
}

Match find_picture(const Image& shot, const Image& frame)
{
    Match best;
    if (shot.width < 320 * scale || shot.height < 240 * scale) return best;
    int fewest = -1;
    for (int top = 0; top + 240 * scale <= shot.height; ++top)
        for (int left = 0; left + 320 * scale <= shot.width; ++left) {
            const int count = differing(shot, frame, left, top, 9);
            if (fewest < 0 || count < fewest) {
                fewest = count;
                best.x = left;
                best.y = top;
            }
        }
    best.differing = differing(shot, frame, best.x, best.y, 1);
    return best;
}

class InstallerInXterm : public DesktopTest {
protected:
    InstallerInXterm() : DesktopTest("xterm-test") {}
    void SetUp() override
    {
        DesktopTest::SetUp();
        std::filesystem::create_directories(work / "target");
    }
};

TEST_F(InstallerInXterm, ShowsTheOptionsScreenLegiblyAndTakesClicks)
{
    // 120 x 45 cells of xterm's 6 x 13 font: 720 x 572 pixels above the last
    // row, room for twice 320 x 240.
    Process::Setup setup;
    setup.command = {XTERM, "-ti", "vt340", "-geometry", "120x45", "-b", "0", "-T", "installer", "-e",
                     DISK_DIR "/install", "--display=terminal",
                     "--target=" + (work / "target").string(), "--trace=" + (work / "trace").string(),
                     "--frames=" + (work / "frames").string()};
    setup.environment = server->environment();
    setup.environment.push_back({"TERM", "xterm"});
    setup.err_file = work / "xterm.log";
    std::string error;
    program = Process::start(setup, error);
    ASSERT_TRUE(program) << error;
    const auto window = desktop->find_window("installer", true, step_limit);
    ASSERT_TRUE(window) << read_file(work / "xterm.log");
    ASSERT_TRUE(trace_has("open A:INST1.IMG -> " DISK_DIR "/INST1.IMG = 5"));
    ASSERT_TRUE(wait_until([&] { return fs::exists(work / "frames" / "frame-0001.png"); }, step_limit));
    const auto frame = read_png(work / "frames" / "frame-0001.png", error);
    ASSERT_TRUE(frame) << error;

    // The picture once drawn: all of it but the pointer's cell and the
    // rounding of sixel colours.
    Match match;
    wait_until(
        [&] {
            const auto shot = screenshot(*desktop, *window, error);
            if (!shot) return false;
            match = find_picture(*shot, *frame);
            return match.differing >= 0 && match.differing < 2 * 6 * 13;
        },
        step_limit);
    EXPECT_GE(match.differing, 0) << "no picture found";
    EXPECT_LT(match.differing, 2 * 6 * 13) << "at " << match.x << "," << match.y;

    // Tick the examples, continue, and install into C:\GAMES: the click on
    // screen pixel (64, 78) reached the examples' box.
    auto click = [&](int x, int y) {
        const int window_x = match.x + (2 * x + 1) * scale / 2;
        const int window_y = match.y + (2 * y + 1) * 240 * scale / 400;
        return run_command({XDOTOOL, "mousemove", "--window", *window, std::to_string(window_x),
                            std::to_string(window_y), "click", "1"},
                           desktop->environment(), step_limit)
                   .status == 0;
    };
    ASSERT_TRUE(desktop->focus(*window));
    ASSERT_TRUE(click(64, 78));
    ASSERT_TRUE(click(89, 178)); // OK
    ASSERT_TRUE(trace_has("open A:INST2.IMG -> " DISK_DIR "/INST2.IMG = 5"));
    ASSERT_TRUE(desktop->keys(std::vector<std::string>(9, "BackSpace")));
    ASSERT_TRUE(desktop->type("c:\\games"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(trace_has("mkdir c:\\games -> " + (work / "target" / "games").string() + " = 0"));
    ASSERT_TRUE(desktop->keys({"space"}));
    EXPECT_TRUE(program->wait(step_limit).has_value()) << "xterm ends with the installer";
    EXPECT_FALSE(read_file(work / "target" / "games" / "EXAMPLE" / "ZEDEXPL1.ZIP").empty());
    EXPECT_FALSE(fs::exists(work / "target" / "games" / "DEMOSRC"));
}

} // namespace
