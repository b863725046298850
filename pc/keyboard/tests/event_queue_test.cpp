/*
 * Checks the order in which keys leave the queue, what dropping them does, and how button changes
 * are merged between two reads.
 */
#include <gtest/gtest.h>

#include "pc/keyboard/event_queue.h"

namespace pc::keyboard {
namespace {

TEST(EventQueue, KeysComeOutInOrderAndAPictureDropsTheOldOnes)
{
    EventQueue events;
    EXPECT_EQ(events.next_key(), std::nullopt);
    events.key({'1', 0});
    events.key({0, 75});
    events.note();
    // The note counts along with the two keys, yet gives no key to read.
    EXPECT_EQ(events.taken(), 3u);
    EXPECT_EQ(events.next_key(), (KeyPress{'1', 0}));
    EXPECT_EQ(events.next_key(), (KeyPress{0, 75}));
    EXPECT_FALSE(events.has_key());
    events.key({'y', 0});
    events.drop_keys();
    EXPECT_EQ(events.next_key(), std::nullopt);
}

TEST(EventQueue, AClickBetweenTwoReadsCountsOnceAndAHeldButtonStays)
{
    EventQueue events;
    events.button(left_button, true);
    events.button(left_button, false);
    // The press is still reported although the button is already up.
    EXPECT_EQ(events.take_buttons(), left_button);
    EXPECT_EQ(events.take_buttons(), 0);

    events.button(right_button, true);
    events.button(middle_button, true);
    EXPECT_EQ(events.take_buttons(), right_button | middle_button);
    events.button(right_button, false);
    // Both buttons were already read while held, so the release just takes the right one away.
    EXPECT_EQ(events.take_buttons(), middle_button);
    events.button(middle_button, false);
    EXPECT_EQ(events.take_buttons(), 0);
}

} // namespace
} // namespace pc::keyboard
