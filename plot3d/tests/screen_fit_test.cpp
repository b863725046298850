/*
 * Checks how a box in view coordinates is scaled and centred on a 320 by 200 screen, and that
 * display set-up gives a cleared graphics screen with a grey ramp. The FitScreen tests pass their
 * box to fit(), which writes view_extents and runs fit_screen(); they then check screen_fit
 * directly or through pixel_of(). This state is global, so pixel_of() depends on the latest fit().
 */
#include <gtest/gtest.h>

#include "plot3d/facets.h"
#include "plot3d/screen_fit.h"
#include "plot_fixture.h"

namespace {

struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};

Pixel pixel_of(double h, double v)
{
    std::int16_t x, y;
    to_pixel(h, v, x, y);
    return {x, y};
}

class FitScreen : public testing::Test {
protected:
    void fit(double horiz_min, double horiz_max, double vert_min, double vert_max)
    {
        set_up_grid(storage, 2, 2);
        view_extents = {0, horiz_min, horiz_max, vert_min, vert_max};
        fit_screen();
        EXPECT_EQ(screen_fit.max_x, 319.0);
        EXPECT_EQ(screen_fit.max_y, 199.0);
        EXPECT_EQ(screen_fit.aspect, 1.2);
    }
    GridStorage storage;
};

TEST_F(FitScreen, AWideBoxFillsTheWidth)
{
    // Here 4 * 199 * 1.2 = 955.2 exceeds 1 * 319, so the width sets the scale: 319 / (4 * 1.2).
    // Half the spare height is 66.27, and v = 0 lands at 199 - 66.27 = 132.73, cut to 132.
    fit(0, 4, 0, 1);
    EXPECT_EQ(screen_fit.offset_x, 0.0);
    EXPECT_DOUBLE_EQ(screen_fit.scale, 66.458333333333333);
    EXPECT_DOUBLE_EQ(screen_fit.offset_y, -66.270833333333333);
    EXPECT_EQ(pixel_of(0, 0).y, 132);
    EXPECT_EQ(pixel_of(0, 1).y, 66);
    EXPECT_EQ(pixel_of(2, 0.5).x, 159);
    EXPECT_EQ(pixel_of(0, 0).x, 0);
    EXPECT_EQ(pixel_of(4, 0).x, 319);
}

TEST_F(FitScreen, ATallBoxFillsTheHeight)
{
    // Now 238.8 is below 319, so the height sets the scale. The margin is (319 - 238.8) / 2 =
    // 40.1, and the right edge at 278.9 is cut to 278.
    fit(0, 1, 0, 1);
    EXPECT_EQ(screen_fit.scale, 199.0);
    EXPECT_DOUBLE_EQ(screen_fit.offset_x, 40.1);
    EXPECT_EQ(screen_fit.offset_y, 0.0);
    EXPECT_EQ(pixel_of(0, 0), (Pixel{40, 199}));
    EXPECT_EQ(pixel_of(1, 1), (Pixel{278, 0}));
}

TEST_F(FitScreen, FlatAndThinBoxes)
{
    fit(-1, 3, 0.5, 0.5);
    EXPECT_EQ(screen_fit.offset_y, -99.5);
    EXPECT_EQ(pixel_of(-1, 0.5).y, 99);
    EXPECT_EQ(pixel_of(3, 0.5).y, 99);

    fit(2, 2, -1, 1);
    EXPECT_EQ(screen_fit.offset_x, 159.5);
    EXPECT_EQ(pixel_of(2, -1).x, 159);
    EXPECT_EQ(pixel_of(2, 1).x, 159);
}

TEST_F(FitScreen, APointLandsInTheMiddle)
{
    // Both products are 0 and therefore equal, which selects the fixed scale instead of dividing
    // by an empty range.
    fit(0.3, 0.3, 0.7, 0.7);
    EXPECT_EQ(screen_fit.scale, 1.0);
    EXPECT_EQ(screen_fit.offset_x, 159.5);
    EXPECT_EQ(screen_fit.offset_y, -99.5);
    EXPECT_EQ(pixel_of(0.3, 0.7), (Pixel{159, 99}));
}

TEST_F(FitScreen, EqualProductsTakeTheFixedValues)
{
    // tall = 1194 * 319 and wide = 1595 * 199 * 1.2 are both 380886, so the
    // fixed scale of 1 applies although the box is not empty.
    fit(0, 1595, 0, 1194);
    EXPECT_EQ(screen_fit.scale, 1.0);
    EXPECT_EQ(screen_fit.offset_x, 159.5);
    EXPECT_EQ(screen_fit.offset_y, -99.5);
}

TEST(SetUpDisplay, EntersGraphicsWithAGreyRamp)
{
    TestMachine test;
    GridStorage storage;
    set_up_grid(storage, 2, 2);
    // Left over from before the call, this pixel proves that set_up_display() clears the screen.
    test.machine().screen().set_pixel(3, 3, 9);
    set_up_display();
    const pc::Screen& screen = test.machine().screen();
    EXPECT_TRUE(test.machine().in_graphics());
    EXPECT_EQ(screen.pixel(3, 3), 0);
    for (int e = 0; e < 64; ++e) {
        const auto level = static_cast<std::uint8_t>(e);
        EXPECT_EQ(screen.palette()[e], (pc::Rgb6{level, level, level})) << e;
    }
    for (int e = 64; e < 256; ++e) EXPECT_EQ(screen.palette()[e], pc::default_vga_palette()[e]) << e;
}

} // namespace
