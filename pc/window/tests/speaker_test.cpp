/*
 * Checks the samples of a generated tone: how many there are, that they sit at plus or minus the
 * amplitude, and how often they change sign.
 */
#include <gtest/gtest.h>

#include "pc/window/speaker.h"

namespace {

TEST(SquareWave, HasTheFrequencyAndLengthAskedFor)
{
    // None of these divides 44100 evenly; 1000 Hz has 44.1 samples a period.
    for (const int frequency : {400, 1000, 2500}) {
        const auto samples = pc::window::square_wave(frequency, 0.5, 44100, 1000);
        ASSERT_EQ(samples.size(), 22050u) << frequency;
        int changes = 0;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            ASSERT_TRUE(samples[i] == 1000 || samples[i] == -1000);
            if (samples[i] != samples[i - 1]) ++changes;
        }
        // Two changes a period, half a second long.
        EXPECT_NEAR(changes, frequency, 1) << frequency;
        EXPECT_EQ(samples.front(), 1000);
    }
    EXPECT_TRUE(pc::window::square_wave(400, 0, 44100, 1000).empty());
}

} // namespace
