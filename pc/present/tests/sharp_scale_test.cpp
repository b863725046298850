// The sharp scaling: plain nearest at whole factors, and at fractional ones
// no source row or column lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/present/sharp_scale.h"

namespace {

using namespace pc::present;

TEST(PlanSharpScale, SmallestWholeUpscaleThatCoversTheBox)
{
    struct Case {
        int source_width, source_height, box_width, box_height;
        SharpScale plan;
    };
    // For 320 x 200 in 640 x 480 the factors are 2 and 480 / 200 rounded up to 3, so the upscale
    // is 640 x 600; its height differs from the box and nearest_only is false. A box smaller than
    // the source, such as 480 x 360 for the text screen, keeps factor 1 on both axes.
    const Case cases[] = {
        {320, 200, 640, 480, {2, 3, 640, 600, false}},   {320, 200, 640, 400, {2, 2, 640, 400, true}},
        {720, 400, 720, 540, {1, 2, 720, 800, false}},   {720, 400, 768, 576, {2, 2, 1440, 800, false}},
        {720, 400, 480, 360, {1, 1, 720, 400, false}},   {720, 400, 1440, 800, {2, 2, 1440, 800, true}},
        {320, 200, 266, 200, {1, 1, 320, 200, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan_sharp_scale(c.source_width, c.source_height, c.box_width, c.box_height), c.plan)
            << c.box_width << " x " << c.box_height;
}

// Mode 19 by nearest in whole multiples, as it always was, and sharply
// below them; the text screen, whose rows are never a whole multiple at
// 4:3, always sharply.
TEST(PlaceScreen, NearestOnlyForMode19InWholeMultiples)
{
    struct Case {
        int width, height;
        bool text;
        PictureBox box;
        int upscale_width, upscale_height;
        bool nearest;
    };
    // Nearest does not need an exact upscale: 640 x 480 is nearest although its upscale is 600
    // rows tall. At 319 x 240 no whole multiple fits, so the box becomes 319 wide and 319 * 3 / 4
    // = 239 tall, and is scaled sharply.
    const Case cases[] = {
        {640, 480, false, {0, 0, 640, 480}, 640, 600, true},
        {1366, 576, false, {363, 48, 640, 480}, 640, 600, true},
        {320, 240, false, {0, 0, 320, 240}, 320, 400, true},
        {319, 240, false, {0, 0, 319, 239}, 320, 400, false},
        {390, 633, false, {35, 196, 320, 240}, 320, 400, true},
        {300, 200, false, {17, 0, 266, 200}, 320, 200, false},
        {1366, 576, true, {299, 0, 768, 576}, 1440, 800, false},
        {480, 360, true, {0, 0, 480, 360}, 720, 400, false},
        {1440, 1080, true, {0, 0, 1440, 1080}, 1440, 1200, false},
    };
    for (const Case& c : cases) {
        const Placement place = place_screen(c.width, c.height, c.text);
        EXPECT_EQ(place.box, c.box) << c.width << " x " << c.height;
        EXPECT_EQ(place.scale.width, c.upscale_width) << c.width << " x " << c.height;
        EXPECT_EQ(place.scale.height, c.upscale_height) << c.width << " x " << c.height;
        EXPECT_EQ(place.nearest, c.nearest) << c.width << " x " << c.height << (c.text ? " text" : "");
    }
}

// Width and height differ, so exchanging the axes would change the result.
constexpr int source_width = 9, source_height = 5;

std::vector<std::uint32_t> numbered_source()
{
    std::vector<std::uint32_t> source(source_width * source_height);
    // The values are distinct and the largest, 44 * 5 = 220, fits the low byte, so a pixel copied
    // from the wrong place shows as a mismatch.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = 0xff000000u | static_cast<std::uint32_t>(i * 5);
    return source;
}

TEST(SharpScale, WholeFactorsArePlainNearest)
{
    const auto source = numbered_source();
    for (const auto& [across, down] : {std::pair{1, 1}, {2, 3}, {4, 2}}) {
        const auto out = sharp_scale(source.data(), source_width, source_height, across * source_width,
                                     down * source_height);
        int wrong = 0;
        // Exact equality holds because the box equals the upscale: the tap weights are all 0 and
        // mix returns its first pixel unchanged. At 2 x 3, output (5, 7) must be source (2, 2),
        // which is index 20.
        for (int y = 0; y < down * source_height; ++y)
            for (int x = 0; x < across * source_width; ++x)
                if (out[static_cast<std::size_t>(y * across * source_width + x)] !=
                    source[static_cast<std::size_t>((y / down) * source_width + x / across)])
                    ++wrong;
        EXPECT_EQ(wrong, 0) << across << " x " << down;
    }
}

// One lit line of the source on black, scaled: the box still shows it, at
// least a fifth lit somewhere.  Nearest alone drops whole lines in the
// boxes smaller than the source.
TEST(SharpScale, NoColumnOrRowIsDroppedAtFractionalFactors)
{
    constexpr std::uint32_t black = 0xff000000u, lit = 0xffffffffu;
    // The first two boxes are smaller than 9 x 5 but over half of it on each axis, so the upscale
    // is the source itself. The others enlarge by fractions: 13 across goes through an upscale of
    // 18.
    const std::pair<int, int> boxes[] = {{7, 4}, {5, 3}, {13, 7}, {20, 11}, {17, 9}};
    for (const auto& [box_width, box_height] : boxes) {
        const auto brightest = [&](const std::vector<std::uint32_t>& source) {
            const auto out = sharp_scale(source.data(), source_width, source_height, box_width, box_height);
            std::uint32_t most = 0;
            // The sources are grey, so the low byte stands for all three colours; alpha is left
            // out because it is 0xff even on black.
            for (const std::uint32_t pixel : out) most = std::max(most, pixel & 0xff);
            return most;
        };
        for (int column = 0; column < source_width; ++column) {
            std::vector<std::uint32_t> source(source_width * source_height, black);
            for (int y = 0; y < source_height; ++y) source[static_cast<std::size_t>(y * source_width + column)] = lit;
            // Column 3 in the box 5 wide comes close to the limit: output pixel 1 falls at 1.5 * 9
            // / 5 - 0.5 = 2.2, so the column weighs 0.2 and gives 51 against 0x30, which is 48.
            EXPECT_GE(brightest(source), 0x30u) << "column " << column << " in " << box_width << " x " << box_height;
        }
        for (int row = 0; row < source_height; ++row) {
            std::vector<std::uint32_t> source(source_width * source_height, black);
            for (int x = 0; x < source_width; ++x) source[static_cast<std::size_t>(row * source_width + x)] = lit;
            // Row 1 in the box 3 high is met at 0.5 * 5 / 3 - 0.5 = 0.33, which gives 85.
            EXPECT_GE(brightest(source), 0x30u) << "row " << row << " in " << box_width << " x " << box_height;
        }
    }
}

} // namespace
