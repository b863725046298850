// The RGB writer's failures: libpng's complaint comes back as the reason,
// through its longjmp, with nothing left half done.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/rgb_png.h"

namespace {

TEST(RgbPng, ReportsLibpngsReasonWhenItCannotWrite)
{
    struct Case {
        const char* what;
        const char* into;
        int width, height;
        const char* reason;
    };
    // A full disk fails the first write of the header; a picture without a
    // width fails before anything is written.
    const Case cases[] = {
        {"a full disk", "/dev/full", 4, 3, "Write Error"},
        {"no width", "/dev/null", 0, 3, "Invalid IHDR data"},
    };
    const std::vector<std::uint8_t> rgb(4 * 3 * 3, 0x7f);
    for (const Case& c : cases) {
        std::FILE* out = std::fopen(c.into, "wb");
        ASSERT_NE(out, nullptr) << c.into;
        // Unbuffered, so the write that fails is libpng's own.
        std::setvbuf(out, nullptr, _IONBF, 0);
        std::string reason;
        EXPECT_FALSE(pc::encode_rgb_png(out, rgb, c.width, c.height, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        std::fclose(out);
    }
}

} // namespace
