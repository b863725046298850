// Where the picture sits in an output, and the way back to screen pixels.
#include <gtest/gtest.h>

#include "pc/present/box.h"
#include "pc/screen.h"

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

TEST(FitTextScreen, WholeMultiplesOf720By540)
{
    struct Case {
        int width, height;
        PictureBox box;
    };
    const Case cases[] = {
        {720, 540, {0, 0, 720, 540}},   {1440, 1080, {0, 0, 1440, 1080}}, {1000, 700, {140, 80, 720, 540}},
        {1439, 1079, {359, 269, 720, 540}}, {640, 480, {0, 0, 640, 480}},  {800, 400, {133, 0, 533, 400}},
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
