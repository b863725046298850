// The options and install-path screens, driven by scripted keys and clicks.
#include <gtest/gtest.h>

#include "install_rig.h"
#include "pc/font/font.h"

namespace {

// Calls hit_test, options_screen and path_screen directly, without the rest of the installer.
// prepare_screen must come first each time: it builds the machine with the script, resets the
// install state and enters mode 19. What a screen did is then read from its result, from
// option_flags or install_path, and from the pixels and the trace. The options screen returns 100
// to go on and 200 to quit, the path screen 300 and 400.
TEST(HitTest, EdgesBelongToTheRectangle)
{
    const struct {
        int x, y;
        // Flags start at 0 here, and a hit on a toggle also returns 0, so only the flag shows
        // whether the point counted. The first box spans 58 to 70 by 48 to 58, edges included; the
        // last four points each lie one pixel outside one side.
        std::uint16_t flags_after;
    } cases[] = {
        {58, 48, 0x8000}, {70, 58, 0x8000}, {64, 53, 0x8000}, {57, 50, 0}, {71, 50, 0}, {60, 47, 0}, {60, 59, 0},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.prepare_screen("");
        EXPECT_EQ(hit_test(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), options_hotspots), 0);
        EXPECT_EQ(option_flags, c.flags_after) << c.x << "," << c.y;
    }
    InstallRig rig;
    rig.prepare_screen("");
    EXPECT_EQ(hit_test(66, 190, options_hotspots), 100);
    EXPECT_EQ(hit_test(240, 167, options_hotspots), 200);
    EXPECT_EQ(hit_test(74, 159, path_hotspots), 300);
    EXPECT_EQ(hit_test(241, 170, path_hotspots), 0);
}

TEST(HitTest, ATableEndsAtItsEndRecordAndSkipsOtherKinds)
{
    InstallRig rig;
    rig.prepare_screen("");
    // The first record covers the same square as the second but is of another kind, so it must be
    // passed over and 500 returned. The last would match 25,25, but it stands behind the end
    // record.
    const HotSpot table[] = {{0, 0, 9, 9, 3, 700}, {0, 0, 9, 9, button_kind, 500}, {-1, -1, -1, -1, 0, 0},
                             {20, 20, 30, 30, button_kind, 600}};
    EXPECT_EQ(hit_test(5, 5, table), 500);
    EXPECT_EQ(hit_test(25, 25, table), 0);
}

TEST(OptionsScreen, TogglesRepaintTheirBoxesAndFlipTheirBits)
{
    InstallRig rig;
    rig.prepare_screen("click 60 75\nclick 60 100\nclick 60 128\nclick 90 180\n");
    EXPECT_EQ(options_screen(), 100);
    EXPECT_EQ(option_flags, 0xF000);
    for (int t = 0; t < 4; ++t) {
        // The rig's picture has these outlines in colour 7 and everything else in colour 1, so 11
        // can only come from painting a set toggle. The first box is checked too, though no click
        // touched it.
        const HotSpot& box = options_hotspots[t];
        EXPECT_EQ(rig.screen().pixel(box.x1 + 4, box.y1 + 4), 11);
        EXPECT_EQ(rig.screen().pixel(box.x2 - 1, box.y2 - 1), 11) << "the whole inside";
        EXPECT_EQ(rig.screen().pixel(box.x1, box.y1), 7) << "the outline stays";
        EXPECT_EQ(rig.screen().pixel(box.x2 + 1, box.y1 + 4), 1) << "outside the box";
    }
}

TEST(OptionsScreen, KeysAndButtonsEndIt)
{
    const struct {
        const char* script;
        int result;
        std::uint16_t flags;
        int tones;
    } cases[] = {
        {"key enter\n", 100, 0x8000, 0},
        {"key esc\n", 200, 0x8000, 0},
        {"click 200 170\n", 200, 0x8000, 0},
        // Nothing chosen: the key and the click each beep, at moments of their own.
        {"click 60 50\nkey enter\nclick 90 178\nkey esc\n", 200, 0, 2},
        {"click 60 50\nclick 60 50\nkey enter\n", 100, 0x8000, 0},
        {"ext 28\nkey 32\nkey 10\nkey enter\n", 100, 0x8000, 0},           // other keys are ignored
        {"press right\nmove 60 75\nrelease right\nkey esc\n", 200, 0x8000, 0}, // the right button does nothing
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.prepare_screen(c.script);
        EXPECT_EQ(options_screen(), c.result) << c.script;
        EXPECT_EQ(option_flags, c.flags) << c.script;
        int tones = 0;
        // Moving one past each match keeps find from returning the same tone again.
        for (std::size_t at = 0; (at = rig.trace().find("tone 400 2", at)) != std::string::npos; ++at) ++tones;
        EXPECT_EQ(tones, c.tones) << c.script;
    }
}

TEST(OptionsScreen, AHeldButtonActsOnceAndSwallowsTheKey)
{
    InstallRig rig;
    // Held left outside every box while Enter comes: the key's 100 is
    // replaced by 0.  Moving onto a toggle with the button held flips it
    // once; with the right button still down nothing else reacts.
    rig.prepare_screen("press left\nkey enter\nmove 60 75\npress right\nmove 60 100\nrelease left\nmove 60 128\n"
                       "release right\nkey esc\n");
    EXPECT_EQ(options_screen(), 200);
    // This is the starting 0x8000 plus 0x4000 from the toggle at 60,75. Any further bit would mean
    // that a held button had acted again.
    EXPECT_EQ(option_flags, 0xC000);
}

TEST(OptionsScreen, AMissingOrShortPictureEndsIt)
{
    for (const std::string& picture : {std::string(), std::string(image_file_bytes - 1, '\x05')}) {
        InstallRig rig;
        if (picture.empty())
            fs::remove(rig.disk() / "INST1.IMG");
        else
            write_file(rig.disk() / "INST1.IMG", picture);
        rig.prepare_screen("");
        // 1 is for a file that is not there, 2 for one a single byte too short. Neither can be
        // confused with the button results 100 and 200.
        EXPECT_EQ(options_screen(), picture.empty() ? 1 : 2);
        EXPECT_EQ(option_flags, 0) << "nothing chosen before the picture";
        EXPECT_EQ(rig.screen().pixel(100, 100), 0) << "the screen is not changed";
    }
}

// The path screen's field: a black box with the path in colour 15 and a
// cursor block after it.
void expect_field(const pc::Screen& screen, const std::string& path)
{
    pc::Screen expected;
    for (int y = 51; y <= 67; ++y)
        for (int x = 106; x <= 287; ++x) expected.set_pixel(x, y, 0);
    pc::draw_text(expected, 108, 63, 15, path);
    const int cursor = 108 + 8 * static_cast<int>(path.size());
    for (int y = 61; y <= 63; ++y)
        for (int x = cursor; x <= cursor + 7; ++x) expected.set_pixel(x, y, 15);
    for (int y = 51; y <= 67; ++y)
        for (int x = 106; x <= 287; ++x)
            ASSERT_EQ(screen.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y << " for " << path;
}

TEST(PathScreen, ShowsThePathWithItsCursor)
{
    InstallRig rig;
    rig.prepare_screen("key esc\n");
    EXPECT_EQ(path_screen(), 400);
    expect_field(rig.screen(), "C:\\ZED3D\\");
}

TEST(PathScreen, EditsAsItsKeyTableSays)
{
    std::string erase_all;
    // One more than the default path has characters, so the last backspace meets an empty path.
    for (int i = 0; i < 10; ++i) erase_all += "key backspace\n";
    const struct {
        std::string script;
        int result;
        std::string path;
        // The beep is Enter refusing a path of fewer than two characters: nothing and "C" are
        // refused, "C:" is taken. Letters beyond the 21st are dropped silently, so of the 26 typed
        // only A to L fit; after a backspace, x takes the free place and y is dropped.
        bool beeped;
    } cases[] = {
        {erase_all + "key enter\nkey esc\n", 400, "", true},
        {erase_all + "type C\nkey enter\ntype :\nkey enter\n", 300, "C:", true},
        {"type ABCDEFGHIJKLMNOPQRSTUVWXYZ\nkey enter\n", 300, "C:\\ZED3D\\ABCDEFGHIJKL", false},
        {"type ABCDEFGHIJKLMNOPQRSTUVWXYZ\nkey backspace\ntype xy\nkey enter\n", 300, "C:\\ZED3D\\ABCDEFGHIJKx",
         false},
        {"ext 75\next 77\next 71\next 83\nkey 52\nkey enter\n", 300, "C:\\ZED3D4", false},
        {"key 127\nkey enter\n", 300, "C:\\ZED3D\\\x7f", false},
        {"key tab\nkey 1\nkey 31\nkey 128\nkey 255\nkey 10\nkey enter\n", 300, "C:\\ZED3D\\", false},
        {"type x\nclick 80 170\n", 300, "C:\\ZED3D\\x", false},
        {"type games\nclick 220 170\n", 400, "C:\\ZED3D\\games", false},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.prepare_screen(c.script);
        EXPECT_EQ(path_screen(), c.result) << c.script;
        // The path is kept just as typed, also when the screen is left with 400; "C:" gains no
        // backslash here.
        EXPECT_EQ(std::string(install_path), c.path) << c.script;
        EXPECT_EQ(rig.trace().find("tone 400 2") != std::string::npos, c.beeped) << c.script;
        expect_field(rig.screen(), c.path);
    }
}

} // namespace
