#include <gtest/gtest.h>

#include "pc/web/web_events.h"

namespace pc::web {
namespace {

TEST(WebEvents, KeysComeOutInOrderAndAPictureDropsTheOldOnes)
{
    WebEvents events;
    EXPECT_EQ(events.next_key(), std::nullopt);
    events.key({'1', 0});
    events.key({0, 75});
    EXPECT_EQ(events.taken(), 2u);
    EXPECT_EQ(events.next_key(), (KeyPress{'1', 0}));
    EXPECT_EQ(events.next_key(), (KeyPress{0, 75}));
    EXPECT_FALSE(events.has_key());
    events.key({'y', 0});
    events.drop_keys();
    EXPECT_EQ(events.next_key(), std::nullopt);
}

TEST(WebEvents, AClickBetweenTwoReadsCountsOnceAndAHeldButtonStays)
{
    WebEvents events;
    EXPECT_EQ(events.position(), (MouseState{160, 100, 0}));
    events.move({64, 130, 0});
    events.button(left_button, true);
    events.button(left_button, false);
    EXPECT_EQ(events.position(), (MouseState{64, 130, 0}));
    EXPECT_EQ(events.take_buttons(), left_button);
    EXPECT_EQ(events.take_buttons(), 0);

    events.button(right_button, true);
    EXPECT_EQ(events.take_buttons(), right_button);
    EXPECT_EQ(events.take_buttons(), right_button);
    events.button(right_button, false);
    EXPECT_EQ(events.take_buttons(), 0);
}

} // namespace
} // namespace pc::web
