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
