// What the window's events leave for the program's reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "pc/keyboard/tests/door_keys.h"
#include "pc/window/window_events.h"

namespace {

using pc::KeyPress;
using pc::window::WindowEvents;
using pc::window::WindowPoint;

// SDLK_BACKSPACE and SDLK_RETURN are control characters without the scan code bit, so tests pass
// their places themselves. SDLK_LEFT has the bit, and its place is worked out below. A letter such
// as SDLK_c stays without a place unless the test gives one.
SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false,
                   SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    // Keys without a character carry their scan code in their key code.
    if (scancode == SDL_SCANCODE_UNKNOWN && (sym & SDLK_SCANCODE_MASK))
        scancode = static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK);
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event text(const char* typed)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event starts zeroed and its last byte is left alone, so the text is always terminated;
    // longer text is cut.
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

// Empties the queue, so a second call gives only what has arrived since. The loop tests the
// optional and not the character, so a press such as {0, 75} does not end it.
std::vector<KeyPress> drain(WindowEvents& events)
{
    std::vector<KeyPress> keys;
    while (auto key = events.next_key()) keys.push_back(*key);
    return keys;
}

TEST(WindowEvents, KeysAndTextQueueInTheOrderTyped)
{
    WindowEvents events;
    // The C key going down gives nothing by itself, as its text brings the character; otherwise c
    // would come twice. One text event may hold several characters, as the colon and backslash do,
    // and é gives no key.
    for (const SDL_Event& event :
         {key_down(SDLK_c), text("c"), text(":\\"), key_down(SDLK_BACKSPACE, KMOD_NONE, false, SDL_SCANCODE_BACKSPACE),
          key_down(SDLK_LEFT), text("\xc3\xa9"), key_down(SDLK_RETURN, KMOD_NONE, false, SDL_SCANCODE_RETURN)})
        events.take(event);
    EXPECT_EQ(drain(events), (std::vector<KeyPress>{{'c', 0}, {':', 0}, {'\\', 0}, {8, 0}, {0, 75}, {13, 0}}));
    // Events are counted here, not keys: seven were taken, while six presses came out.
    EXPECT_EQ(events.taken(), 7u);
}

// A door key as the window gets it: the key going down, and the text that
// the desktop sends with it where the key's name is one character.
std::vector<SDL_Event> door_events(const pc::keyboard::testing::DoorKey& key)
{
    namespace t = pc::keyboard::testing;
    const SDL_Scancode scancode = SDL_GetScancodeFromName(key.sdl_scancode);
    const std::string_view name = key.sdl_scancode;
    SDL_Keycode sym = SDL_SCANCODE_TO_KEYCODE(scancode);
    // SDL names letter keys in capitals but gives them lower-case key codes, so "A" becomes 'a'.
    // Space needs its own line because its name is longer than its character. Other long names
    // keep the key code made from the scan code.
    if (name.size() == 1) sym = std::tolower(static_cast<unsigned char>(name[0]));
    if (name == "Space") sym = SDLK_SPACE;
    Uint16 mod = KMOD_NONE;
    if (key.modifiers & t::with_shift) mod |= KMOD_LSHIFT;
    if (key.modifiers & t::with_ctrl) mod |= KMOD_LCTRL;
    if (key.modifiers & t::with_alt) mod |= KMOD_LALT;
    if (key.modifiers & t::with_num_lock) mod |= KMOD_NUM;
    std::vector<SDL_Event> events{key_down(sym, mod, false, scancode)};
    // The text is sent even with Ctrl or Alt held, so that a key answered from the table is also
    // checked for not being typed a second time by its text.
    if (std::strlen(key.web_key) == 1) events.push_back(text(key.web_key));
    return events;
}

TEST(WindowEvents, GiveEachDoorKeyOnceAsThePcDoes)
{
    for (const auto& key : pc::keyboard::testing::door_keys()) {
        // A name SDL does not know would yield an event without a place, so the test stops here
        // and names the entry.
        ASSERT_NE(SDL_GetScancodeFromName(key.sdl_scancode), SDL_SCANCODE_UNKNOWN) << key.sdl_scancode;
        WindowEvents events;
        for (const SDL_Event& event : door_events(key)) events.take(event);
        std::vector<KeyPress> expected;
        // An entry without a PC key leaves the list empty: such a key must give nothing at all.
        if (key.pc) expected.push_back(*key.pc);
        EXPECT_EQ(drain(events), expected) << key.name;
    }
}

TEST(WindowEvents, TheLayoutsTextTypesCharactersAndTheTableTheRest)
{
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<KeyPress> keys;
    };
    // A press is written {character, 0} or {0, scan code}: 16 is the key at Q's place, 75 is
    // cursor left. With Alt alone the place decides and the text "a" is dropped, while AltGr, or
    // Ctrl with Alt, lets the text "@" through. Alt with Enter gives no key because it asks for
    // full screen.
    const Case cases[] = {
        // AltGr types what the layout puts there: @ on a German Q.
        {"altgr+q", {key_down(SDLK_q, KMOD_RALT | KMOD_MODE), text("@")}, {{'@', 0}}},
        {"ctrl+alt+q", {key_down(SDLK_q, KMOD_LCTRL | KMOD_RALT), text("@")}, {{'@', 0}}},
        // A layout's letter comes as text; é is none of the PC's.
        {"z of a German layout", {key_down(SDLK_z, KMOD_NONE, false, SDL_SCANCODE_Y), text("z")}, {{'z', 0}}},
        {"e acute", {key_down(SDLK_2, KMOD_NONE, false, SDL_SCANCODE_2), text("\xc3\xa9")}, {}},
        // A dead key brings nothing, the letter after it its text.
        {"dead key", {key_down(SDLK_UNKNOWN, KMOD_NONE, false, SDL_SCANCODE_APOSTROPHE), key_down(SDLK_e),
                      text("\xc3\xa9"), key_down(SDLK_a), text("a")}, {{'a', 0}}},
        // Alt by the key's place, whatever the layout calls it.
        {"alt+ of an AZERTY A", {key_down(SDLK_UNKNOWN, KMOD_LALT, false, SDL_SCANCODE_Q), text("a")}, {{0, 16}}},
        // The keypad goes by place, whatever key code the layout gives it.
        {"keypad 4 as left", {key_down(SDLK_LEFT, KMOD_NONE, false, SDL_SCANCODE_KP_4)}, {{0, 75}}},
        // Text with no key before it (an input method) is typed; a modifier
        // alone gives nothing.
        {"input method", {key_down(SDLK_LSHIFT), text("ab")}, {{'a', 0}, {'b', 0}}},
        {"alt+enter", {key_down(SDLK_RETURN, KMOD_LALT, false, SDL_SCANCODE_RETURN)}, {}},
    };
    for (const Case& c : cases) {
        // Fresh events for each case, so that nothing left from one can show in the next.
        WindowEvents events;
        for (const SDL_Event& event : c.events) events.take(event);
        EXPECT_EQ(drain(events), c.keys) << c.name;
    }
}

TEST(WindowEvents, AltEnterAsksForFullScreenOncePerPress)
{
    WindowEvents events;
    events.take(key_down(SDLK_RETURN, KMOD_RALT, false, SDL_SCANCODE_RETURN));
    // The repeat of a held key must not ask again, or the window would flip back and forth while
    // Enter is down.
    events.take(key_down(SDLK_RETURN, KMOD_RALT, true, SDL_SCANCODE_RETURN));
    EXPECT_TRUE(events.take_fullscreen_toggle());
    EXPECT_FALSE(events.take_fullscreen_toggle());
    EXPECT_FALSE(events.next_key());
}

// Print Screen is the window's own: it asks for a picture once per press,
// with or without modifiers, and neither it nor any text it brings
// reaches the keys.
TEST(WindowEvents, PrintScreenAsksForAPictureAndIsNoKey)
{
    for (const Uint16 mod : {KMOD_NONE, KMOD_LALT, KMOD_LSHIFT}) {
        WindowEvents events;
        events.take(key_down(SDLK_PRINTSCREEN, mod));
        events.take(key_down(SDLK_PRINTSCREEN, mod, true));
        events.take(text("p"));
        // Taking the request clears it, and the repeat of the held key must not leave a second
        // one.
        EXPECT_TRUE(events.take_print_screen()) << mod;
        EXPECT_FALSE(events.take_print_screen());
        EXPECT_TRUE(drain(events).empty()) << mod;
    }
}

TEST(WindowEvents, AClickBetweenTwoReadsIsSeenOnce)
{
    WindowEvents events;
    // There is no position until the mouse has sent an event.
    EXPECT_FALSE(events.pointer());
    events.take(motion(10, 20));
    events.take(button(SDL_BUTTON_LEFT, true, 11, 21));
    events.take(button(SDL_BUTTON_LEFT, false, 12, 22));
    // Press and release both came before this read, so looking only at what is down now would miss
    // the click. It is reported once and then gone.
    EXPECT_EQ(events.take_buttons(), pc::left_button);
    EXPECT_EQ(events.take_buttons(), 0);
    // Button events move the pointer too: the release at 12, 22 is later than the motion to 10,
    // 20.
    EXPECT_EQ(events.pointer(), (WindowPoint{12, 22}));
}

TEST(WindowEvents, HeldButtonsStayUntilReleased)
{
    WindowEvents events;
    events.take(button(SDL_BUTTON_RIGHT, true, 0, 0));
    events.take(button(SDL_BUTTON_MIDDLE, true, 0, 0));
    EXPECT_EQ(events.take_buttons(), pc::right_button | pc::middle_button);
    // Reading does not use up a button that is still down, unlike a click already released.
    EXPECT_EQ(events.take_buttons(), pc::right_button | pc::middle_button);
    events.take(button(SDL_BUTTON_RIGHT, false, 0, 0));
    EXPECT_EQ(events.take_buttons(), pc::middle_button);
    // The extra button has no bit of its own, so it adds nothing although it is still down at the
    // last read. The middle button was already reported while held, so its release leaves no click
    // behind.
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
    // The Escape queues behind the keys already typed, so the program reads the 'a' first.
    EXPECT_EQ(drain(events), (std::vector<KeyPress>{{'a', 0}, {27, 0}}));
    // Reading the Escape does not withdraw the request; starting the next picture does.
    EXPECT_TRUE(events.close_requested());

    events.start_picture();
    EXPECT_FALSE(events.close_requested());
    events.take(text("b"));
    // Starting a picture also drops unread keys, here the 'b'.
    events.start_picture();
    EXPECT_FALSE(events.next_key()) << "no keys left from the last picture";

    // SDL's quit event has to act just as the window's close event does: the request is set and
    // one Escape is queued.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    events.take(quit);
    EXPECT_TRUE(events.close_requested());
    EXPECT_EQ(drain(events), (std::vector<KeyPress>{{27, 0}}));
}

TEST(WindowEvents, ExposureAndResizingAskForARedraw)
{
    WindowEvents events;
    // Moving a window leaves its contents as they are, so it must not ask for a redraw.
    events.take(window_event(SDL_WINDOWEVENT_MOVED));
    EXPECT_FALSE(events.take_redraw());
    for (const Uint8 what : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_SHOWN}) {
        events.take(window_event(what));
        EXPECT_TRUE(events.take_redraw()) << int{what};
        // Each request is cleared when taken, so the next kind of event has to raise its own.
        EXPECT_FALSE(events.take_redraw());
    }
}

} // namespace
