#include "pc/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace pc::web {
namespace {

struct KeyCase {
    const char* key;
    bool ctrl;
    bool alt;
    std::optional<KeyPress> expected;
};

TEST(WebKeys, MapsTheDomKeysAsThePcKeyboardGivesThem)
{
    const KeyCase cases[] = {
        {"a", false, false, KeyPress{'a', 0}},
        {"A", false, false, KeyPress{'A', 0}},
        {" ", false, false, KeyPress{' ', 0}},
        {"~", false, false, KeyPress{'~', 0}},
        {"\\", false, false, KeyPress{'\\', 0}},
        {"Enter", false, false, KeyPress{13, 0}},
        {"Escape", false, false, KeyPress{27, 0}},
        {"Backspace", false, false, KeyPress{8, 0}},
        {"Backspace", true, false, KeyPress{127, 0}},
        {"Tab", false, false, KeyPress{9, 0}},
        {"ArrowLeft", false, false, KeyPress{0, 75}},
        {"ArrowRight", false, false, KeyPress{0, 77}},
        {"ArrowUp", false, false, KeyPress{0, 72}},
        {"ArrowDown", false, false, KeyPress{0, 80}},
        {"Home", false, false, KeyPress{0, 71}},
        {"End", false, false, KeyPress{0, 79}},
        {"PageUp", false, false, KeyPress{0, 73}},
        {"PageDown", false, false, KeyPress{0, 81}},
        {"Insert", false, false, KeyPress{0, 82}},
        {"Delete", false, false, KeyPress{0, 83}},
        {"F1", false, false, KeyPress{0, 59}},
        {"F10", false, false, KeyPress{0, 68}},
        // Keys a PC program never sees, and the browser's own combinations.
        {"F11", false, false, std::nullopt},
        {"F0", false, false, std::nullopt},
        {"Fx", false, false, std::nullopt},
        {"Shift", false, false, std::nullopt},
        {"Dead", false, false, std::nullopt},
        {"\xc3\xa9", false, false, std::nullopt}, // é is two bytes of UTF-8
        {"r", true, false, std::nullopt},
        {"x", false, true, std::nullopt},
        {"Enter", false, true, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.ctrl ? " with ctrl" : "") + (c.alt ? " with alt" : ""));
        EXPECT_EQ(pc_key_for(c.key, c.ctrl, c.alt, false), c.expected);
    }
    EXPECT_EQ(pc_key_for("a", false, false, true), std::nullopt);
}

TEST(WebKeys, MapsDomButtonsToTheMouseDriversBits)
{
    EXPECT_EQ(pc_button_for(0), left_button);
    EXPECT_EQ(pc_button_for(1), middle_button);
    EXPECT_EQ(pc_button_for(2), right_button);
    EXPECT_EQ(pc_button_for(3), 0);
}

} // namespace
} // namespace pc::web
