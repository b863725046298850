#include "pc/web/web_keys.h"

#include <gtest/gtest.h>

#include "pc/keyboard/tests/door_keys.h"

#include <string>

namespace pc::web {
namespace {

TEST(WebKeys, GiveEachDoorKeyAsThePcDoes)
{
    namespace t = pc::keyboard::testing;
    for (const auto& key : t::door_keys()) {
        const PageKey page{key.web_key, key.web_code, (key.modifiers & t::with_shift) != 0,
                           (key.modifiers & t::with_ctrl) != 0, (key.modifiers & t::with_alt) != 0, false};
        EXPECT_EQ(pc_key_for(page), key.pc) << key.name;
    }
}

TEST(WebKeys, TheLayoutsCharactersAndKeysThePcHasNot)
{
    struct Case {
        PageKey key;
        std::optional<KeyPress> expected;
    };
    const Case cases[] = {
        // What the layout types, also with AltGr (Ctrl with Alt).
        {{"\\", "IntlBackslash"}, KeyPress{'\\', 0}},
        {{"@", "KeyQ", false, true, true}, KeyPress{'@', 0}},
        {{"z", "KeyY"}, KeyPress{'z', 0}},
        // é on a French 2: not the 2 at its place.
        {{"\xc3\xa9", "Digit2"}, std::nullopt},
        {{"Dead", "BracketLeft"}, std::nullopt},
        {{"Shift", "ShiftLeft", true}, std::nullopt},
        {{"F13", "F13"}, std::nullopt},
        {{"Fx", ""}, std::nullopt},
        // The system's own combinations.
        {{"a", "KeyA", false, false, false, true}, std::nullopt},
        {{"ArrowLeft", "ArrowLeft", false, false, false, true}, std::nullopt},
        // Without a place, the US key that types the character.
        {{"x", "", false, false, true}, KeyPress{0, 45}},
        {{"!", "", true, false, true}, KeyPress{0, 120}},
        {{"F6", "", true}, KeyPress{0, 89}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc_key_for(c.key), c.expected) << c.key.key << " " << c.key.code;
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
