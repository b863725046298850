// Where the picture sits in an output, and the way back to screen pixels.
#include <gtest/gtest.h>

#include "pc/present/box.h"
#include "pc/screen.h"

#include <vector>

namespace {

using namespace pc::present;

TEST(FitPicture, WholeMultiplesCentredAndFractionsBelowOne)
{
    struct Case {
        int width, height;
        PictureBox box;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      {320, 240, {0, 0, 320, 240}},      {1000, 700, {180, 110, 640, 480}},
        {500, 300, {90, 30, 320, 240}},    {959, 719, {159, 119, 640, 480}},  {1920, 1080, {320, 60, 1280, 960}},
        {640, 1000, {0, 260, 640, 480}},   {300, 200, {17, 0, 266, 200}},     {200, 300, {0, 75, 200, 150}},
        {319, 239, {0, 0, 318, 239}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_picture(c.width, c.height), c.box) << c.width << " x " << c.height;
}

TEST(FitTextScreen, TheLargest4By3BoxThatFits)
{
    struct Case {
        int width, height;
        PictureBox box;
    };
    const Case cases[] = {
        {720, 540, {0, 0, 720, 540}},      {1440, 1080, {0, 0, 1440, 1080}}, {1000, 700, {33, 0, 933, 700}},
        {1439, 1079, {0, 0, 1438, 1079}},  {640, 480, {0, 0, 640, 480}},    {800, 400, {133, 0, 533, 400}},
        {1366, 576, {299, 0, 768, 576}},   {1170, 1899, {0, 511, 1170, 877}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_text_screen(c.width, c.height), c.box) << c.width << " x " << c.height;
    // The first window of a whole console holds the text screen once on
    // a common desktop, twice on a large one.
    EXPECT_EQ(first_window_scale(1280, 1024, text_logical_width, text_logical_height), 1);
    EXPECT_EQ(first_window_scale(3840, 2160, text_logical_width, text_logical_height), 2);
}

TEST(ScreenPixelAt, WindowPointsToScreenPixels)
{
    struct Case {
        PictureBox box;
        int x, y;
        int screen_x, screen_y;
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, 0, 0, 0, 0},
        {{0, 0, 640, 480}, 639, 479, 319, 199},
        {{0, 0, 640, 480}, 128, 240, 64, 100},
        {{180, 110, 640, 480}, 180 + 129, 110 + 157, 64, 65},
        // Output row 91 of 240 shows screen row 76 (75 covers 90.0 to 91.2).
        {{90, 30, 320, 240}, 90 + 64, 30 + 91, 64, 76},
        {{90, 30, 320, 240}, 90 + 64, 30 + 90, 64, 75},
        {{0, 0, 320, 240}, 0, 1, 0, 1},
        {{17, 0, 266, 200}, 17 + 133, 100, 160, 100},
        // Off the picture: its nearest edge.
        {{180, 110, 640, 480}, 0, 0, 0, 0},
        {{180, 110, 640, 480}, 2000, 2000, 319, 199},
        {{180, 110, 640, 480}, 500, 50, 160, 0},
        {{180, 110, 640, 480}, -5, 600, 0, 199},
    };
    for (const Case& c : cases) {
        const pc::MouseState at = screen_pixel_at(c.box, c.x, c.y);
        EXPECT_EQ(at, (pc::MouseState{c.screen_x, c.screen_y, 0})) << c.x << ", " << c.y << " in " << c.box.width;
    }
}

// What the mouse points at is what is drawn there: the window pixel at the
// centre of each screen pixel as it is scaled maps back to that pixel.
// (Below one whole multiple some screen pixels are not drawn at all.)
TEST(ScreenPixelAt, TheCentreOfEveryShownPixelMapsBackToIt)
{
    for (const auto& [width, height] : {std::pair{320, 240}, {640, 480}, {1000, 700}, {1280, 960}, {1600, 1200},
                                        {700, 500}}) {
        const PictureBox box = fit_picture(width, height);
        int wrong = 0;
        for (int y = 0; y < pc::screen_height; ++y)
            for (int x = 0; x < pc::screen_width; ++x) {
                const int wx = box.x + (2 * x + 1) * box.width / (2 * pc::screen_width);
                const int wy = box.y + (2 * y + 1) * box.height / (2 * pc::screen_height);
                if (screen_pixel_at(box, wx, wy) != pc::MouseState{x, y, 0}) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
    }
}

// A point to a screen pixel and back, for each display that shows the
// picture in a box, with the box's pixels and the units its pointer comes
// in (a window's coordinates, a canvas's CSS pixels) a ratio apart, as on a
// high-density screen.  At whole multiples the output pixel at the centre
// of every screen pixel maps back to it; where the box has fewer pixels
// than the screen, each shows the screen pixel the mouse reports there.
struct Door {
    const char* name;
    PictureBox box;
    double ratio; // output pixels per unit of a pointer's position
};

void expect_round_trips(const Door& door)
{
    const PictureBox& box = door.box;
    const int across = static_cast<int>((box.x + box.width) / door.ratio) + 1;
    const int down = static_cast<int>((box.y + box.height) / door.ratio) + 1;
    // The screen pixel the pointer reports over the centre of an output pixel.
    auto reported = [&](OutputPoint p) {
        const OutputPoint at = output_pixel_at((p.x + 0.5) / door.ratio, (p.y + 0.5) / door.ratio, across, down,
                                               static_cast<int>(across * door.ratio),
                                               static_cast<int>(down * door.ratio));
        return screen_pixel_at(box, at.x, at.y);
    };
    int wrong = 0;
    // The axes scale apart (below one whole multiple the columns shrink
    // while the rows still grow), so each goes the way that is one to one.
    if (box.width >= pc::screen_width) {
        for (int x = 0; x < pc::screen_width; ++x)
            if (reported(output_pixel_of(box, x, 100)).x != x) ++wrong;
    } else {
        for (int x = box.x; x < box.x + box.width; ++x)
            if (output_pixel_of(box, reported({x, box.y}).x, 0).x != x) ++wrong;
    }
    if (box.height >= pc::screen_height) {
        for (int y = 0; y < pc::screen_height; ++y)
            if (reported(output_pixel_of(box, 160, y)).y != y) ++wrong;
    } else {
        for (int y = box.y; y < box.y + box.height; ++y)
            if (output_pixel_of(box, 0, reported({box.x, y}).y).y != y) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << door.name << " " << box.width << " x " << box.height << " at " << door.ratio;
}

TEST(ScreenPixelAt, RoundTripsForEveryDoorAtEveryScale)
{
    std::vector<Door> doors;
    // The window: its picture in the renderer's output, events in window
    // coordinates, twice as coarse on a high-density desktop.
    for (const auto& [width, height] : {std::pair{320, 240}, {640, 480}, {960, 720}, {1280, 960}, {1000, 700},
                                        {1920, 1080}, {300, 200}, {200, 150}, {319, 239}})
        for (const double ratio : {1.0, 2.0}) doors.push_back({"window", fit_picture(width, height), ratio});
    // The page: the canvas is the box itself, in device pixels of a stage
    // (three quarters of common viewports, a phone's), points in CSS pixels.
    for (const auto& [width, height] : {std::pair{1366, 576}, {1280, 600}, {1920, 810}, {640, 360}, {390, 633}})
        for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
            const PictureBox stage_box = fit_picture(static_cast<int>(width * ratio), static_cast<int>(height * ratio));
            doors.push_back({"page", {0, 0, stage_box.width, stage_box.height}, ratio});
        }
    for (const Door& door : doors) expect_round_trips(door);
}

TEST(OutputPixelAt, ScalesPointsToTheOutputsPixels)
{
    EXPECT_EQ(output_pixel_at(10, 20, 640, 480, 640, 480), (OutputPoint{10, 20}));
    EXPECT_EQ(output_pixel_at(10.7, 20.2, 640, 480, 1280, 960), (OutputPoint{21, 40}));
    EXPECT_EQ(output_pixel_at(-0.5, 479.9, 640, 480, 960, 720), (OutputPoint{-1, 719}));
    // An output not laid out yet: the point as it is.
    EXPECT_EQ(output_pixel_at(3.5, 4, 0, 0, 640, 480), (OutputPoint{3, 4}));
}

TEST(FirstWindowScale, TwoThirdsOfTheDesktopAtLeastOnce)
{
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {{1280, 1024, 2}, {1920, 1080, 3}, {3840, 2160, 6}, {1024, 768, 2},
                          {640, 480, 1},   {320, 200, 1},   {0, 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(first_window_scale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

} // namespace
