// What the window's events leave for the program's reads.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/window/window_events.h"

namespace {

using pc::KeyPress;
using pc::window::WindowEvents;
using pc::window::WindowPoint;

SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event text(const char* typed)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, typed, sizeof event.text.text - 1);
    return event;
}

SDL_Event button(Uint8 which, bool down, int x, int y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event motion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event window_event(Uint8 what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

std::vector<KeyPress> drain(WindowEvents& events)
{
    std::vector<KeyPress> keys;
    while (auto key = events.next_key()) keys.push_back(*key);
    return keys;
}

TEST(WindowEvents, KeysAndTextQueueInTheOrderTyped)
{
    WindowEvents events;
    for (const SDL_Event& event : {key_down(SDLK_c), text("c"), text(":\\"), key_down(SDLK_BACKSPACE),
                                   key_down(SDLK_LEFT), text("\xc3\xa9"), key_down(SDLK_RETURN)})
        events.take(event);
    EXPECT_EQ(drain(events), (std::vector<KeyPress>{{'c', 0}, {':', 0}, {'\\', 0}, {8, 0}, {0, 75}, {13, 0}}));
    EXPECT_EQ(events.taken(), 7u);
}

TEST(WindowEvents, AltEnterAsksForFullScreenOncePerPress)
{
    WindowEvents events;
    events.take(key_down(SDLK_RETURN, KMOD_RALT));
    events.take(key_down(SDLK_RETURN, KMOD_RALT, true));
    EXPECT_TRUE(events.take_fullscreen_toggle());
    EXPECT_FALSE(events.take_fullscreen_toggle());
    EXPECT_FALSE(events.next_key());
}

TEST(WindowEvents, AClickBetweenTwoReadsIsSeenOnce)
{
    WindowEvents events;
    EXPECT_FALSE(events.pointer());
    events.take(motion(10, 20));
    events.take(button(SDL_BUTTON_LEFT, true, 11, 21));
    events.take(button(SDL_BUTTON_LEFT, false, 12, 22));
    EXPECT_EQ(events.take_buttons(), pc::left_button);
    EXPECT_EQ(events.take_buttons(), 0);
    EXPECT_EQ(events.pointer(), (WindowPoint{12, 22}));
}

TEST(WindowEvents, HeldButtonsStayUntilReleased)
{
    WindowEvents events;
    events.take(button(SDL_BUTTON_RIGHT, true, 0, 0));
    events.take(button(SDL_BUTTON_MIDDLE, true, 0, 0));
    EXPECT_EQ(events.take_buttons(), pc::right_button | pc::middle_button);
    EXPECT_EQ(events.take_buttons(), pc::right_button | pc::middle_button);
    events.take(button(SDL_BUTTON_RIGHT, false, 0, 0));
    EXPECT_EQ(events.take_buttons(), pc::middle_button);
    events.take(button(SDL_BUTTON_X1, true, 0, 0));
    events.take(button(SDL_BUTTON_MIDDLE, false, 0, 0));
    EXPECT_EQ(events.take_buttons(), 0);
}

TEST(WindowEvents, ACloseRequestIsOneEscapeUntilTheNextPicture)
{
    WindowEvents events;
    events.take(text("a"));
    events.take(window_event(SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(events.close_requested());
    EXPECT_EQ(drain(events), (std::vector<KeyPress>{{'a', 0}, {27, 0}}));
    EXPECT_TRUE(events.close_requested());

    events.start_picture();
    EXPECT_FALSE(events.close_requested());
    events.take(text("b"));
    events.start_picture();
    EXPECT_FALSE(events.next_key()) << "no keys left from the last picture";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    events.take(quit);
    EXPECT_TRUE(events.close_requested());
    EXPECT_EQ(drain(events), (std::vector<KeyPress>{{27, 0}}));
}

TEST(WindowEvents, ExposureAndResizingAskForARedraw)
{
    WindowEvents events;
    events.take(window_event(SDL_WINDOWEVENT_MOVED));
    EXPECT_FALSE(events.take_redraw());
    for (const Uint8 what : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_SHOWN}) {
        events.take(window_event(what));
        EXPECT_TRUE(events.take_redraw()) << int{what};
        EXPECT_FALSE(events.take_redraw());
    }
}

} // namespace
