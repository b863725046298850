/*
 * Checks the screen's default palette, its reset, its bounds and change counter, and the widening
 * of 6-bit intensities to 8 bits.
 */
#include <gtest/gtest.h>

#include "pc/screen.h"

namespace {

struct PaletteCase {
    int index;
    pc::Rgb6 colour;
};

TEST(DefaultVgaPalette, HoldsTheBiosEntries)
{
    // Intensities run from 0 to 63, so white is 63 three times and not 255.
    const PaletteCase cases[] = {
        {0, {0, 0, 0}},          {1, {0, 0, 42}},         {6, {42, 21, 0}},     {7, {42, 42, 42}},
        {15, {63, 63, 63}},      {16, {0, 0, 0}},         {24, {28, 28, 28}},   {31, {63, 63, 63}},
        {32, {0, 0, 63}},        {40, {63, 0, 0}},        {44, {63, 63, 0}},    {48, {0, 63, 0}},
        {55, {0, 16, 63}},       {56, {31, 31, 63}},      {80, {45, 45, 63}},   {104, {0, 0, 28}},
        {176, {0, 0, 16}},       {247, {11, 12, 16}},     {248, {0, 0, 0}},     {255, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::default_vga_palette()[c.index], c.colour) << "entry " << c.index;
}

TEST(Screen, ResetGivesBlackPixelsAndTheDefaultPalette)
{
    pc::Screen screen;
    screen.set_pixel(5, 5, 9);
    screen.set_palette_entry(3, {1, 2, 3});
    screen.reset_graphics();
    EXPECT_EQ(screen.pixel(5, 5), 0);
    EXPECT_EQ(screen.palette(), pc::default_vga_palette());
}

TEST(Screen, IgnoresPixelsOffTheScreenAndTracksChanges)
{
    pc::Screen screen;
    const auto before = screen.generation();
    // One step past each edge, and one pair far outside. Unchecked, (320, 0) would fall on (0, 1)
    // in a buffer stored row by row, which the count of 7s would show.
    for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-32768, 32767}}) screen.set_pixel(x, y, 7);
    EXPECT_EQ(screen.generation(), before);
    EXPECT_EQ(std::count(screen.pixels().begin(), screen.pixels().end(), 7), 0);
    screen.set_pixel(319, 199, 7);
    EXPECT_NE(screen.generation(), before);
    EXPECT_EQ(screen.pixel(319, 199), 7);
}

TEST(Screen, ScalesSixBitIntensitiesToEight)
{
    EXPECT_EQ(pc::scale_6_to_8(0), 0);
    EXPECT_EQ(pc::scale_6_to_8(1), 4);
    // Rounded to the nearest: 32 * 255 / 63 is 129.52, so 130.
    EXPECT_EQ(pc::scale_6_to_8(32), 130);
    EXPECT_EQ(pc::scale_6_to_8(63), 255);
}

} // namespace
