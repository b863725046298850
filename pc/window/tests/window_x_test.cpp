// Both programs in windows on a private X server, driven through the X
// tools as a user drives them: typed answers, clicks, keys, resizing, the
// close button, and screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

#include "pc/font/font.h"
#include "pc/font/text_image.h"
#include "pc/screen.h"
#include "pc/testing/run_process.h"
#include "pc/text_screen.h"
#include "pc/present/box.h"
#include "pc/present/sharp_scale.h"
#include "desktop_test.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::window::testing;
using pc::present::fit_picture;
using pc::present::fit_text_screen;
using pc::present::PictureBox;
using std::chrono::milliseconds;

constexpr milliseconds window_limit{15000};
constexpr milliseconds step_limit{15000};

class InWindow : public DesktopTest {
protected:
    InWindow() : DesktopTest("window-x-test") {}

    void start(const std::vector<std::string>& command, bool input_pipe)
    {
        Process::Setup setup;
        setup.command = command;
        setup.environment = server->environment();
        setup.out_file = work / "stdout";
        setup.err_file = work / "stderr";
        setup.input_pipe = input_pipe;
        setup.directory = directory;
        std::string error;
        program = Process::start(setup, error);
        ASSERT_TRUE(program) << error;
    }

    bool output_has(const std::string& text) const
    {
        return wait_until([&] { return read_file(work / "stdout").find(text) != std::string::npos; }, step_limit);
    }

    // Where the program runs, when not here.
    fs::path directory;
};

// --- The plotter ----------------------------------------------------------

class PlotterWindow : public InWindow {
protected:
    void start_plotter(const std::vector<std::string>& options)
    {
        std::vector<std::string> command{PLOT3D_BINARY, "--display=window"};
        command.insert(command.end(), options.begin(), options.end());
        start(command, true);
    }
};

// The smallest rectangle holding every pixel that is not black.
struct Bounds {
    int left, top, right, bottom; // inclusive
};
std::optional<Bounds> lit_bounds(const Image& image)
{
    std::optional<Bounds> bounds;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) == 0) continue;
            if (!bounds) bounds = Bounds{x, y, x, y};
            bounds->left = std::min(bounds->left, x);
            bounds->right = std::max(bounds->right, x);
            bounds->top = std::min(bounds->top, y);
            bounds->bottom = std::max(bounds->bottom, y);
        }
    return bounds;
}

// Below one whole multiple the picture is scaled sharply: the screenshot's
// box is the plain version's scaling of the frame, to a little rounding.
std::string compare_with_sharp_frame(const Image& shot, const Image& frame, const PictureBox& box)
{
    const auto scaled =
        pc::present::sharp_scale(frame.pixels.data(), frame.width, frame.height, box.width, box.height);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const std::uint32_t want = scaled[static_cast<std::size_t>(y * box.width + x)];
            const std::uint32_t got = shot.at(box.x + x, box.y + y);
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int wanted = static_cast<int>((want >> shift) & 0xff);
                near = near && std::abs(wanted - static_cast<int>((got >> shift) & 0xff)) <= 12;
            }
            if (near) continue;
            if (wrong++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, "box pixel %d,%d is %06x for %06x", x, y, got & 0xffffffu,
                              want & 0xffffffu);
                first = text;
            }
        }
    if (wrong > 0) return std::to_string(wrong) + " pixels differ from the sharp scaling, first " + first;
    return "";
}

// Empty when the screenshot shows the frame: its drawing where the picture
// belongs in a window of this size, black bars around it, and at the centre
// of every scaled pixel the frame's colour.
std::string compare_with_frame(const Image& shot, const Image& frame)
{
    const auto drawn = lit_bounds(frame);
    const auto seen = lit_bounds(shot);
    if (!drawn || !seen) return "a black picture";
    // Where the drawing is in the screenshot tells where the picture's box
    // is; it must be where the 4:3 layout puts it, to a window pixel.
    const PictureBox box = fit_picture(shot.width, shot.height);
    if (box.width < pc::screen_width) return compare_with_sharp_frame(shot, frame, box);
    auto column = [&](int x) { return box.x + x * box.width / pc::screen_width; };
    auto row = [&](int y) { return box.y + y * box.height / pc::screen_height; };
    const int edges[4][2] = {{seen->left, column(drawn->left)},
                             {seen->right, column(drawn->right + 1) - 1},
                             {seen->top, row(drawn->top)},
                             {seen->bottom, row(drawn->bottom + 1) - 1}};
    for (const auto& [found, expected] : edges)
        if (std::abs(found - expected) > 1)
            return "drawing found at " + std::to_string(seen->left) + "," + std::to_string(seen->top) + " - " +
                   std::to_string(seen->right) + "," + std::to_string(seen->bottom) + ", not in box " +
                   std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) + "x" +
                   std::to_string(box.height);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) {
            const int wx = box.x + (2 * x + 1) * box.width / (2 * pc::screen_width);
            const int wy = box.y + (2 * y + 1) * box.height / (2 * pc::screen_height);
            if (shot.at(wx, wy) == frame.at(x, y)) continue;
            if (wrong++ == 0) first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        }
    if (wrong > 0) return std::to_string(wrong) + " pixels differ, first " + first;
    return "";
}

// Polls screenshots until one shows the frame; the last difference if none.
std::string wait_for_picture(const Desktop& desktop, const std::string& window, const Image& frame,
                             Desktop::Size size)
{
    std::string difference = "no screenshot";
    wait_until(
        [&] {
            std::string error;
            const auto shot = screenshot(desktop, window, error);
            if (!shot) {
                difference = error;
                return false;
            }
            if (shot->width != size.width || shot->height != size.height) {
                difference = "screenshot " + std::to_string(shot->width) + "x" + std::to_string(shot->height);
                return false;
            }
            difference = compare_with_frame(*shot, frame);
            return difference.empty();
        },
        step_limit);
    return difference;
}

// Whether a window pixel is nearer the text's light grey (0xAAAAAA) than
// black in every channel.  The text's rows are scaled sharply, so a pixel
// shows blended with its neighbour at their edge, but at its own centre it
// outweighs it.
bool nearer_lit(std::uint32_t rgb)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (((rgb >> shift) & 0xff) <= 0x55) return false;
    return true;
}

// Empty when the screenshot shows the text screen: in every cell but the
// cursor's, light grey where the 16-row glyph has its pixels and black
// elsewhere, the ninth column black but for the line-drawing characters,
// all where the 4:3 layout puts the 720 x 400 pixels in a window this size.
std::string compare_with_text(const Image& shot, const pc::TextScreen& expected)
{
    const PictureBox box = fit_text_screen(shot.width, shot.height);
    int wrong = 0;
    std::string first;
    for (int row = 0; row < pc::text_rows; ++row)
        for (int column = 0; column < pc::text_columns; ++column) {
            if (row == expected.cursor_row() && column == expected.cursor_column()) continue;
            const std::uint8_t code = expected.cell(column, row).character;
            const auto& glyph = pc::tall_glyph(code);
            for (int line = 0; line < pc::text_cell_height; ++line)
                for (int x = 0; x < pc::text_cell_width; ++x) {
                    const int bit = x < 8 ? x : code >= 192 && code <= 223 ? 7 : -1;
                    const bool lit = bit >= 0 && (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit));
                    const int px = column * pc::text_cell_width + x, py = row * pc::text_cell_height + line;
                    const int wx = box.x + (2 * px + 1) * box.width / (2 * pc::text_image_width);
                    const int wy = box.y + (2 * py + 1) * box.height / (2 * pc::text_image_height);
                    if (nearer_lit(shot.at(wx, wy)) == lit) continue;
                    if (wrong++ == 0)
                        first = "cell " + std::to_string(column) + "," + std::to_string(row) + " line " +
                                std::to_string(line) + " column " + std::to_string(x);
                }
        }
    if (wrong > 0) return std::to_string(wrong) + " pixels differ, first in " + first;
    // Rows 1.35 times as tall are blended where they meet, never doubled
    // unevenly as by nearest alone: some pixels lie between the colours.
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const std::uint32_t green = (shot.at(x, y) >> 8) & 0xff;
            if (green > 0x10 && green < 0x9a) return "";
        }
    return "the rows are drawn by nearest alone, none blended";
}

pc::TextScreen text_screen_of(const std::string& transcript)
{
    pc::TextScreen screen;
    screen.clear();
    screen.write(transcript);
    return screen;
}

std::string wait_for_text(const Desktop& desktop, const std::string& window, const pc::TextScreen& expected)
{
    std::string difference = "no screenshot";
    wait_until(
        [&] {
            std::string error;
            const auto shot = screenshot(desktop, window, error);
            difference = shot ? compare_with_text(*shot, expected) : error;
            return difference.empty();
        },
        step_limit);
    return difference;
}

TEST_F(PlotterWindow, ShowsThePictureItSavesAtEverySize)
{
    const fs::path frames = work / "frames";
    start_plotter({"--frames=" + frames.string()});
    ASSERT_TRUE(program->write_input("-1 1 -1 1 64 128\n30 45\n"));
    const auto window = desktop->find_window("plot3d", true, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");

    std::optional<Image> frame;
    std::string error;
    ASSERT_TRUE(wait_until([&] { return (frame = read_png(frames / "frame-0001.png", error)).has_value(); },
                           step_limit))
        << error;
    ASSERT_EQ(frame->width, pc::screen_width);
    ASSERT_EQ(frame->height, pc::screen_height);

    // The first size: twice 320 x 240 on a 1280 x 1024 desktop.
    EXPECT_EQ(wait_for_picture(*desktop, *window, *frame, {640, 480}), "");
    // Wider than 4:3 at twice the size, then once, between bars all round,
    // then below once, scaled sharply; all of the window stays on the
    // desktop, where xwd can see it.
    for (const auto& [width, height] : {std::pair{900, 700}, {400, 260}, {300, 200}}) {
        ASSERT_TRUE(desktop->resize(*window, width, height));
        EXPECT_EQ(wait_for_picture(*desktop, *window, *frame, {width, height}), "") << width << " x " << height;
    }

    ASSERT_TRUE(program->write_input("\nn\n"));
    program->close_input();
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "");
    EXPECT_TRUE(read_file(work / "stdout").ends_with("\nAgain (y or n)?  n\n"));
}

// Print Screen saves the window's picture box as shown, at its scale, in
// the current directory, and is no key: the picture stays up.
TEST_F(PlotterWindow, PrintScreenSavesThePictureAsShownAndIsNoKey)
{
    directory = work / "pictures";
    fs::create_directories(directory);
    const fs::path frames = work / "frames";
    start_plotter({"--frames=" + frames.string()});
    ASSERT_TRUE(program->write_input("-1 1 -1 1 64 128\n30 45\n"));
    const auto window = desktop->find_window("plot3d", true, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    std::optional<Image> frame;
    std::string error;
    ASSERT_TRUE(wait_until([&] { return (frame = read_png(frames / "frame-0001.png", error)).has_value(); },
                           step_limit))
        << error;
    // Wider than 4:3, so that the box is less than the window.
    ASSERT_TRUE(desktop->resize(*window, 800, 520));
    ASSERT_EQ(wait_for_picture(*desktop, *window, *frame, {800, 520}), "");

    ASSERT_TRUE(desktop->keys_to_window(*window, {"Print"}));
    std::optional<fs::path> saved;
    ASSERT_TRUE(wait_until(
        [&] {
            for (const auto& entry : fs::directory_iterator(directory))
                if (entry.path().extension() == ".png") saved = entry.path();
            return saved.has_value() && read_file(work / "stderr").ends_with("\n");
        },
        step_limit));
    const std::string name = saved->filename().string();
    EXPECT_TRUE(name.starts_with("plot3d-20") && name.size() == std::string("plot3d-2026-12-21-184501.png").size())
        << name;
    EXPECT_EQ(read_file(work / "stderr"), "plot3d: saved the picture as " + name + "\n");

    const auto picture = read_png(*saved, error);
    ASSERT_TRUE(picture) << error;
    const PictureBox box = pc::present::fit_picture(800, 520);
    ASSERT_EQ(box, (PictureBox{80, 20, 640, 480}));
    ASSERT_EQ(picture->width, box.width);
    ASSERT_EQ(picture->height, box.height);
    const auto shot = screenshot(*desktop, *window, error);
    ASSERT_TRUE(shot) << error;
    int wrong = 0;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) wrong += picture->at(x, y) != shot->at(box.x + x, box.y + y);
    EXPECT_EQ(wrong, 0) << "pixels that differ from the window's";

    // The key reached no program: the picture is still up, the question not asked.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(desktop->has_visible_window("plot3d"));
    EXPECT_EQ(read_file(work / "stdout").find("Again"), std::string::npos);
    ASSERT_TRUE(desktop->keys_to_window(*window, {"Return"}));
    ASSERT_TRUE(output_has("Again (y or n)?  "));
    ASSERT_TRUE(program->write_input("n\n"));
    program->close_input();
    EXPECT_EQ(program->wait(step_limit), 0);
}

TEST_F(PlotterWindow, TheCloseButtonEndsThePictureAndTheDialogueGoesOn)
{
    start_plotter({});
    // The window is there from the start, but shown only for the picture.
    const auto window = desktop->find_window("plot3d", false, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    ASSERT_TRUE(output_has("Smallest value for x?"));
    EXPECT_FALSE(desktop->has_visible_window("plot3d"));

    ASSERT_TRUE(program->write_input("-1 1 -1 1 16 16\n30 45\n"));
    ASSERT_TRUE(desktop->find_window("plot3d", true, window_limit));
    ASSERT_TRUE(desktop->request_close(*window));
    ASSERT_TRUE(output_has("Again (y or n)?  ")) << read_file(work / "stdout");
    EXPECT_FALSE(desktop->has_visible_window("plot3d"));

    ASSERT_TRUE(program->write_input("n\n"));
    program->close_input();
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "");
}

constexpr const char* title = "                             Three Dimensional Plot\n\n\n\n";

// The whole dialogue typed into the window, with its checks, one view and
// the Again key, against the same answers piped: the same frames and the
// same output.  Recorded, the session replays without a screen to the
// same output and frames again.
TEST_F(PlotterWindow, TheWindowConsoleTypesTheDialogueAsAPipeWouldGiveIt)
{
    const fs::path piped_frames = work / "piped-frames", frames = work / "frames";
    const auto piped = pc::testing::run_process(
        PLOT3D_BINARY, {"--display=none", "--frames=" + piped_frames.string()},
        "-1 1 -1 1\n1\n64\n129\n16\n16\n30 45\nx\nn\n", work / "piped");
    ASSERT_EQ(piped.status, 0) << piped.err;

    // Standard input is /dev/null, as a desktop's launcher leaves it.
    start({PLOT3D_BINARY, "--display=window", "--console=window", "--frames=" + frames.string(),
           "--record=" + (work / "session").string()},
          false);
    const auto window = desktop->find_window("plot3d", true, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    ASSERT_TRUE(desktop->focus(*window));
    ASSERT_TRUE(output_has("Smallest value for x?  "));
    ASSERT_TRUE(desktop->type("-1 1 -1 1"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(desktop->type("1"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(output_has("divisions\nNumber of divisions for x?  "));
    // The dialogue so far, with the typed answers where they were echoed.
    const std::string dialogue =
        std::string(title) + "Smallest value for x?  -1 1 -1 1\n" +
        "Largest value for x?  Smallest value for y?  Largest value for y?  Number of divisions for x?  1\n" +
        "? there must be at least 2 divisions\nNumber of divisions for x?  ";
    EXPECT_EQ(wait_for_text(*desktop, *window, text_screen_of(dialogue)), "");

    // The second answer for y has a mistyped digit, erased.
    for (const char* answer : {"64", "129", "16"}) {
        ASSERT_TRUE(desktop->type(answer));
        ASSERT_TRUE(desktop->keys({"Return"}));
    }
    ASSERT_TRUE(desktop->type("17"));
    ASSERT_TRUE(desktop->keys({"BackSpace"}));
    ASSERT_TRUE(desktop->type("6"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(desktop->type("30 45"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    std::optional<Image> frame;
    std::string error;
    ASSERT_TRUE(wait_until([&] { return (frame = read_png(frames / "frame-0001.png", error)).has_value(); },
                           step_limit))
        << read_file(work / "stdout");
    ASSERT_TRUE(desktop->type("x"));
    ASSERT_TRUE(output_has("Again (y or n)?  "));
    ASSERT_TRUE(desktop->type("n"));
    ASSERT_TRUE(output_has("Again (y or n)?  n\n"));

    // The window keeps the last screen until a key.
    EXPECT_EQ(wait_for_text(*desktop, *window, text_screen_of(std::string(title) + "Again (y or n)?  n\n")), "");
    EXPECT_FALSE(program->wait(milliseconds(500)));
    ASSERT_TRUE(desktop->keys({"Return"}));
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "");
    EXPECT_EQ(read_file(work / "stdout"), piped.out);
    EXPECT_EQ(read_file(frames / "frame-0001.png"), read_file(piped_frames / "frame-0001.png"));
    EXPECT_FALSE(fs::exists(frames / "frame-0002.png"));

    const fs::path replayed_frames = work / "replayed-frames";
    const auto replayed = pc::testing::run_process(
        PLOT3D_BINARY,
        {"--display=none", "--frames=" + replayed_frames.string(), "--input=" + (work / "session").string()}, "",
        work / "replayed");
    EXPECT_EQ(replayed.status, piped.status);
    EXPECT_EQ(replayed.out, piped.out);
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(read_file(replayed_frames / "frame-0001.png"), read_file(piped_frames / "frame-0001.png"));
    EXPECT_FALSE(fs::exists(replayed_frames / "frame-0002.png"));
}

TEST_F(PlotterWindow, ClosingTheWindowConsoleEndsTheInput)
{
    start({PLOT3D_BINARY, "--console=window"}, false);
    const auto window = desktop->find_window("plot3d", true, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    ASSERT_TRUE(output_has("Smallest value for x?  "));
    ASSERT_TRUE(desktop->request_close(*window));
    EXPECT_EQ(program->wait(step_limit), 1);
    EXPECT_EQ(read_file(work / "stderr"), "plot3d: end of input\n");
}

// Alt and Shift with a key end a picture as one key, 0 and its scan code,
// which the question after the picture does not take for its answer (Alt+2
// gives 0 and 121, a 'y').
TEST_F(PlotterWindow, AltAndShiftKeysEndAPictureAndLeaveTheQuestionWaiting)
{
    const fs::path frames = work / "frames";
    start({PLOT3D_BINARY, "--display=window", "--console=window", "--frames=" + frames.string()}, false);
    const auto window = desktop->find_window("plot3d", true, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    ASSERT_TRUE(desktop->focus(*window));
    ASSERT_TRUE(output_has("Smallest value for x?  "));
    ASSERT_TRUE(desktop->type("-1 1 -1 1 8 8"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    const char* const ending_keys[] = {"alt+2", "shift+F6"};
    for (int view = 1; view <= 2; ++view) {
        const char* key = ending_keys[view - 1];
        ASSERT_TRUE(output_has("Rotation about the z-axis (degrees)?  ")) << key;
        ASSERT_TRUE(desktop->type("30 45"));
        ASSERT_TRUE(desktop->keys({"Return"}));
        const fs::path frame = frames / ("frame-000" + std::to_string(view) + ".png");
        ASSERT_TRUE(wait_until([&] { return fs::exists(frame); }, step_limit)) << key;
        ASSERT_TRUE(desktop->keys({key}));
        auto questions = [&] {
            const std::string out = read_file(work / "stdout");
            int count = 0;
            for (auto at = out.find("Again (y or n)?  "); at != std::string::npos; at = out.find("Again", at + 1))
                ++count;
            return count;
        };
        ASSERT_TRUE(wait_until([&] { return questions() == view; }, step_limit)) << key;
        std::this_thread::sleep_for(milliseconds(700));
        const std::string out = read_file(work / "stdout");
        EXPECT_TRUE(out.ends_with("Again (y or n)?  ")) << key << ": " << out.substr(out.rfind("Again"));
        ASSERT_TRUE(desktop->type(view == 1 ? "y" : "n"));
    }
    ASSERT_TRUE(output_has("Again (y or n)?  n\n"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "");
    EXPECT_FALSE(fs::exists(frames / "frame-0003.png"));
}

// With the console in the terminal, the window shows only pictures, and a
// key that reaches it while it is hidden is for no picture.
TEST_F(PlotterWindow, AKeySentToTheHiddenWindowDoesNotEndTheNextPicture)
{
    const fs::path frames = work / "frames";
    start_plotter({"--frames=" + frames.string()});
    const auto window = desktop->find_window("plot3d", false, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    ASSERT_TRUE(program->write_input("-1 1 -1 1 16 16\n30 45\n"));
    ASSERT_TRUE(wait_until([&] { return fs::exists(frames / "frame-0001.png"); }, step_limit));
    ASSERT_TRUE(program->write_input("x\n"));
    ASSERT_TRUE(output_has("Again (y or n)?  "));
    EXPECT_FALSE(desktop->has_visible_window("plot3d"));
    ASSERT_TRUE(desktop->keys_to_window(*window, {"a", "b"}));

    ASSERT_TRUE(program->write_input("y\n60 30\n"));
    ASSERT_TRUE(wait_until([&] { return fs::exists(frames / "frame-0002.png"); }, step_limit));
    std::this_thread::sleep_for(milliseconds(1000));
    auto agains = [&] {
        const std::string out = read_file(work / "stdout");
        int count = 0;
        for (auto at = out.find("Again"); at != std::string::npos; at = out.find("Again", at + 1)) ++count;
        return count;
    };
    EXPECT_EQ(agains(), 1);
    EXPECT_TRUE(desktop->has_visible_window("plot3d"));

    ASSERT_TRUE(program->write_input("x\n"));
    ASSERT_TRUE(wait_until([&] { return agains() == 2; }, step_limit));
    ASSERT_TRUE(program->write_input("n\n"));
    program->close_input();
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "");
}

// --- The installer --------------------------------------------------------

class InstallerWindow : public InWindow {
protected:
    // Standard input is /dev/null, which would make the window the
    // console; a later --console in options wins.
    void start_installer(const std::vector<std::string>& options = {})
    {
        fs::create_directories(work / "target");
        std::vector<std::string> command{DISK_DIR "/install", "--display=window", "--console=terminal",
                                         "--target=" + (work / "target").string(),
                                         "--trace=" + (work / "trace").string()};
        command.insert(command.end(), options.begin(), options.end());
        start(command, false);
    }


    // The window, shown and with the keyboard, once the options screen is up.
    std::string options_screen()
    {
        const auto window = desktop->find_window("install", true, window_limit);
        EXPECT_TRUE(window) << read_file(work / "stderr");
        if (!window) return "";
        EXPECT_TRUE(desktop->focus(*window));
        EXPECT_TRUE(trace_has("open A:INST1.IMG -> " DISK_DIR "/INST1.IMG = 5"));
        return *window;
    }
};

TEST_F(InstallerWindow, InstallsThroughClicksAndKeysAtTwoSizes)
{
    start_installer({"--record=" + (work / "recording").string(), "--frames=" + (work / "frames").string()});
    const std::string window = options_screen();
    ASSERT_FALSE(window.empty());

    // The demo is ticked already; add the examples at the first size, then
    // continue in a smaller window where the picture sits between bars.
    ASSERT_TRUE(desktop->click_screen_pixel(window, 64, 78));
    ASSERT_TRUE(desktop->resize(window, 500, 300));
    ASSERT_TRUE(desktop->click_screen_pixel(window, 89, 178));
    ASSERT_TRUE(trace_has("open A:INST2.IMG -> " DISK_DIR "/INST2.IMG = 5"));

    // Ctrl+H erases as Backspace does.
    ASSERT_TRUE(desktop->keys(std::vector<std::string>(5, "BackSpace")));
    ASSERT_TRUE(desktop->keys(std::vector<std::string>(4, "ctrl+h")));
    ASSERT_TRUE(desktop->type("c:\\games"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(trace_has("mkdir c:\\games -> " + (work / "target" / "games").string() + " = 0"));
    ASSERT_TRUE(desktop->keys({"space"}));
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stdout"), "");
    EXPECT_EQ(read_file(work / "stderr"), "");

    const fs::path installed = work / "target" / "games";
    for (const char* file : {"READ.ME", "DEMO/ZEDDEMO.ZIP", "EXAMPLE/ZEDEXPL1.ZIP"}) {
        const std::string copied = read_file(installed / file);
        EXPECT_FALSE(copied.empty()) << file;
        EXPECT_TRUE(copied == read_file(fs::path(DISK_DIR) / fs::path(file).filename())) << file;
    }
    EXPECT_FALSE(fs::exists(installed / "DEMOSRC"));
    EXPECT_FALSE(fs::exists(installed / "ENGSRC"));

    // The recording replayed without a screen makes the same session: the
    // same tree, frames and trace (into a target of the same name).
    fs::rename(work / "target", work / "recorded-target");
    fs::rename(work / "frames", work / "recorded-frames");
    fs::rename(work / "trace", work / "recorded-trace");
    fs::create_directories(work / "target");
    Process::Setup replay;
    replay.command = {DISK_DIR "/install", "--display=none", "--target=" + (work / "target").string(),
                      "--trace=" + (work / "trace").string(), "--frames=" + (work / "frames").string(),
                      "--input=" + (work / "recording").string()};
    replay.out_file = work / "replay-stdout";
    replay.err_file = work / "replay-stderr";
    std::string error;
    auto replayed = Process::start(replay, error);
    ASSERT_TRUE(replayed) << error;
    EXPECT_EQ(replayed->wait(step_limit), 0) << read_file(work / "replay-stderr");
    EXPECT_EQ(pc::testing::snapshot(work / "target"), pc::testing::snapshot(work / "recorded-target"));
    EXPECT_EQ(pc::testing::snapshot(work / "frames"), pc::testing::snapshot(work / "recorded-frames"));
    EXPECT_EQ(read_file(work / "trace"), read_file(work / "recorded-trace"));
}

// Alt, Ctrl and Shift with a key give the path editor extended keys, which
// it ignores, never the key's letter.
TEST_F(InstallerWindow, ThePathEditorTakesNoLetterFromAltOrShiftWithAFunctionKey)
{
    start_installer();
    const std::string window = options_screen();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(desktop->click_screen_pixel(window, 89, 178));
    ASSERT_TRUE(trace_has("open A:INST2.IMG -> " DISK_DIR "/INST2.IMG = 5"));
    ASSERT_TRUE(desktop->keys(std::vector<std::string>(9, "BackSpace")));
    ASSERT_TRUE(desktop->type("c:\\games"));
    ASSERT_TRUE(desktop->keys({"alt+a", "shift+F6", "alt+2", "ctrl+Left", "F11"}));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(trace_has("mkdir c:\\games -> " + (work / "target" / "games").string() + " = 0"))
        << read_file(work / "trace");
    ASSERT_TRUE(desktop->keys({"space"}));
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "");
}

TEST_F(InstallerWindow, NothingTickedBeepsAndTheCloseButtonQuits)
{
    start_installer();
    const std::string window = options_screen();
    ASSERT_FALSE(window.empty());

    // The program's pointer is drawn over the picture where the mouse is:
    // the arrow's black tip and, below it, its white inside, on a part of
    // the screen that is neither.
    ASSERT_TRUE(desktop->move_to_screen_pixel(window, 20, 120));
    const PictureBox box = fit_picture(640, 480);
    auto centre = [&](int x, int y) {
        return std::pair{box.x + (2 * x + 1) * box.width / 640, box.y + (2 * y + 1) * box.height / 400};
    };
    std::string seen;
    EXPECT_TRUE(wait_until(
        [&] {
            std::string error;
            const auto shot = screenshot(*desktop, window, error);
            if (!shot || shot->width != 640) return false;
            const auto [tip_x, tip_y] = centre(20, 120);
            const auto [inside_x, inside_y] = centre(21, 122);
            const auto [beside_x, beside_y] = centre(26, 120);
            char text[64];
            std::snprintf(text, sizeof text, "%06x %06x %06x", shot->at(tip_x, tip_y), shot->at(inside_x, inside_y),
                          shot->at(beside_x, beside_y));
            seen = text;
            const std::uint32_t beside = shot->at(beside_x, beside_y);
            return shot->at(tip_x, tip_y) == 0x000000 && shot->at(inside_x, inside_y) == 0xffffff &&
                   beside != 0x000000 && beside != 0xffffff;
        },
        step_limit))
        << "tip, inside, beside: " << seen;

    ASSERT_TRUE(desktop->click_screen_pixel(window, 64, 53)); // the demo, off
    ASSERT_TRUE(desktop->click_screen_pixel(window, 89, 178));
    ASSERT_TRUE(trace_has("tone 400 2"));

    ASSERT_TRUE(desktop->request_close(window));
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stdout"), "");
    EXPECT_EQ(read_file(work / "stderr"), "");
    const std::string trace = read_file(work / "trace");
    EXPECT_EQ(trace.find("INST2.IMG"), std::string::npos) << trace;
    EXPECT_TRUE(fs::is_empty(work / "target"));
}

// The disk's folder copied elsewhere, as a user copies the floppy to a
// stick, still opens its window: the window's module is found where the
// build keeps it, though nothing lies beside the copy.
TEST_F(InstallerWindow, ACopyOfTheDiskOpensItsWindow)
{
    const fs::path stick = work / "stick";
    fs::copy(DISK_DIR, stick, fs::copy_options::recursive);
    fs::create_directories(work / "target");
    start({(stick / "install").string(), "--console=terminal", "--target=" + (work / "target").string(),
           "--trace=" + (work / "trace").string()},
          false);
    const auto window = desktop->find_window("install", true, window_limit);
    ASSERT_TRUE(window) << read_file(work / "stderr");
    EXPECT_TRUE(trace_has("open A:INST1.IMG -> " + (stick / "INST1.IMG").string() + " = 5"));
    ASSERT_TRUE(desktop->focus(*window));
    ASSERT_TRUE(desktop->keys({"Escape"}));
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stdout"), "");
    EXPECT_EQ(read_file(work / "stderr"), "");
}

// The report of an installer whose console is the window stays in it
// until a key.
TEST_F(InstallerWindow, TheWindowConsoleKeepsTheReportUntilAKey)
{
    fs::create_directories(work / "empty");
    start_installer({"--console=window", "--source=" + (work / "empty").string()});
    const std::string report = "Error 1 during install.\nInstall Drive: A:\nInstall Path : C:\\ZED3D\\\n";
    ASSERT_TRUE(output_has(report));
    // Its title says the program has ended and what closes the window.
    const auto window = desktop->find_window("install \\(ended; press a key to close\\)", true, window_limit);
    ASSERT_TRUE(window);
    EXPECT_EQ(wait_for_text(*desktop, *window, text_screen_of(report)), "");
    EXPECT_FALSE(program->wait(milliseconds(500)));
    ASSERT_TRUE(desktop->focus(*window));
    ASSERT_TRUE(desktop->keys({"space"}));
    EXPECT_TRUE(program->wait(step_limit));
    EXPECT_EQ(read_file(work / "stdout"), report);
    EXPECT_EQ(read_file(work / "stderr"), "");
}

// A script plays the window console's part too: its keys, and the key that
// ends the last screen's wait, which is the Esc of a script that has run
// out, so a scripted run ends by itself.
TEST_F(InstallerWindow, AScriptedRunWithTheWindowConsoleEnds)
{
    std::string script = "click 64 130\nclick 90 178\n";
    for (int i = 0; i < 9; ++i) script += "key backspace\n";
    script += "type C:\\GAMES\nkey enter\nkey space\n";
    std::ofstream(work / "script") << script;
    start_installer({"--console=window", "--input=" + (work / "script").string()});
    EXPECT_EQ(program->wait(step_limit), 0);
    EXPECT_EQ(read_file(work / "stderr"), "input script ended\n");
    EXPECT_TRUE(fs::exists(work / "target" / "GAMES" / "ENGSRC" / "ZEDENGSR.ZIP"));
}

// --window-size opens the window at that client size, --fullscreen over
// the whole desktop (the server's 1280 x 1024); without either, at the
// largest whole multiple of the text screen that fits (720 x 540 here).
TEST_F(PlotterWindow, OpensAtTheSizeAsked)
{
    const struct {
        std::vector<std::string> options;
        int width, height;
        bool fullscreen;
    } cases[] = {
        {{"--window-size=800x600"}, 800, 600, false},
        {{"--window-size", "333x222"}, 333, 222, false},
        {{"--fullscreen"}, 1280, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front());
        std::vector<std::string> options = {"--console=window"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        start_plotter(options);
        const auto window = desktop->find_window("plot3d", true, window_limit);
        ASSERT_TRUE(window) << read_file(work / "stderr");
        const bool sized = wait_until(
            [&] {
                const auto size = desktop->window_size(*window);
                return size && size->width == c.width && size->height == c.height;
            },
            step_limit);
        const auto size = desktop->window_size(*window);
        ASSERT_TRUE(size);
        EXPECT_TRUE(sized) << size->width << " x " << size->height;
        if (c.fullscreen) {
            // Alt+Enter leaves full screen for the size it opens at otherwise.
            ASSERT_TRUE(desktop->keys_to_window(*window, {"alt+Return"}));
            EXPECT_TRUE(wait_until(
                [&] {
                    const auto windowed = desktop->window_size(*window);
                    return windowed && windowed->width == 720 && windowed->height == 540;
                },
                step_limit));
        }
        program.reset();
    }
}

} // namespace

namespace {

// --- What the desktop knows each window by ---------------------------------

// The numbers after the "=" of an xprop line of 32-bit cardinals.
std::vector<std::uint32_t> cardinals(const std::string& line)
{
    std::vector<std::uint32_t> values;
    const auto equals = line.find('=');
    if (equals == std::string::npos) return values;
    const char* at = line.c_str() + equals + 1;
    char* end = nullptr;
    for (;;) {
        const unsigned long value = std::strtoul(at, &end, 10);
        if (end == at) break;
        values.push_back(static_cast<std::uint32_t>(value));
        at = end;
        while (*at == ',' || *at == ' ') ++at;
    }
    return values;
}

// Its menu entry names each program's window by its WM_CLASS
// (StartupWMClass), and shows the icon that the window sets.
TEST_F(InWindow, EachProgramsWindowHasItsDesktopIdForClassAndItsOwnIcon)
{
    struct Program {
        std::vector<std::string> command;
        std::string title, id;
    };
    const Program programs[] = {
        {{PLOT3D_BINARY, "--display=window", "--console=window"}, "plot3d", PLOT3D_APP_ID},
        {{DISK_DIR "/install", "--display=window", "--console=window", "--target=" + work.string()},
         "install",
         INSTALLER_APP_ID},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.title);
        start(p.command, false);
        const auto window = desktop->find_window(p.title, true, window_limit);
        ASSERT_TRUE(window) << read_file(work / "stderr");
        const Ran wm_class = run_command({XPROP, "-id", *window, "WM_CLASS"}, desktop->environment(), step_limit);
        EXPECT_EQ(wm_class.out, "WM_CLASS(STRING) = \"" + p.id + "\", \"" + p.id + "\"\n");

        // _NET_WM_ICON: width, height, then ARGB pixels, those of the
        // program's 64 x 64 icon in the desktop's icon theme.
        const Ran icon = run_command({XPROP, "-id", *window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"},
                                     desktop->environment(), step_limit);
        const std::vector<std::uint32_t> values = cardinals(icon.out);
        std::string error;
        const auto expected = read_png(fs::path(ICON_DIR) / (p.id + ".png"), error);
        ASSERT_TRUE(expected) << error;
        ASSERT_EQ(values.size(), 2 + expected->pixels.size()) << icon.out.substr(0, 200);
        EXPECT_EQ(values[0], static_cast<std::uint32_t>(expected->width));
        EXPECT_EQ(values[1], static_cast<std::uint32_t>(expected->height));
        int wrong = 0;
        for (std::size_t i = 0; i < expected->pixels.size(); ++i)
            if (values[2 + i] != (0xff000000u | expected->pixels[i])) ++wrong;
        EXPECT_EQ(wrong, 0);
        program.reset();
    }
}

} // namespace
