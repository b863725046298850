#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pc/input/scripted_input.h"

namespace {

using pc::KeyPress;
using pc::MouseState;

constexpr KeyPress esc{27, 0};

// A ScriptedInput on a script text, its messages caught in a temporary file.
struct Fixture {
    explicit Fixture(const char* text)
    {
        auto script = pc::input::parse_input_script(text);
        EXPECT_TRUE(script.ok()) << script.error;
        input = std::make_unique<pc::input::ScriptedInput>(script.events, errors.get());
    }
    std::string messages()
    {
        std::fflush(errors.get());
        std::rewind(errors.get());
        std::string text;
        for (int c; (c = std::fgetc(errors.get())) != EOF;) text += static_cast<char>(c);
        return text;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors{std::tmpfile(), std::fclose};
    std::unique_ptr<pc::input::ScriptedInput> input;
};

TEST(ScriptedInput, EachLineWaitsForItsOwnDevice)
{
    Fixture f("key 65\nmove 10 20\nkey 66\next 72");
    auto& in = *f.input;
    EXPECT_TRUE(in.has_mouse());
    EXPECT_EQ(in.read_mouse(), (MouseState{0, 0, 0})); // the key is not passed by
    EXPECT_EQ(in.poll_key(), (KeyPress{65, 0}));
    EXPECT_EQ(in.poll_key(), std::nullopt); // the move waits for a mouse read
    EXPECT_EQ(in.read_mouse(), (MouseState{10, 20, 0}));
    EXPECT_EQ(in.read_mouse(), (MouseState{10, 20, 0}));
    EXPECT_EQ(in.poll_key(), (KeyPress{66, 0}));
    EXPECT_EQ(in.poll_key(), (KeyPress{0, 72}));
    EXPECT_EQ(f.messages(), "");
}

TEST(ScriptedInput, AMouseReadTakesMovesUpToOneButtonChange)
{
    Fixture f("move 1 1\nmove 2 2\npress left\nmove 3 3\npress right\nrelease left\n"
              "click 50 60\nmove 7 7\nkey 13");
    auto& in = *f.input;
    EXPECT_EQ(in.read_mouse(), (MouseState{2, 2, pc::left_button}));
    EXPECT_EQ(in.read_mouse(), (MouseState{3, 3, pc::left_button | pc::right_button}));
    EXPECT_EQ(in.read_mouse(), (MouseState{3, 3, pc::right_button}));
    EXPECT_EQ(in.read_mouse(), (MouseState{50, 60, pc::right_button | pc::left_button}));
    EXPECT_EQ(in.read_mouse(), (MouseState{50, 60, pc::right_button}));
    EXPECT_EQ(in.read_mouse(), (MouseState{7, 7, pc::right_button})); // stops before the key
    EXPECT_EQ(in.read_mouse(), (MouseState{7, 7, pc::right_button}));
    EXPECT_EQ(in.poll_key(), (KeyPress{13, 0}));
}

TEST(ScriptedInput, EachLineHappensAtAMomentOfItsOwn)
{
    // A screen that reads the keyboard, then the mouse, in every pass.
    Fixture f("key 13\nclick 5 6\nkey 27");
    auto& in = *f.input;
    EXPECT_EQ(in.poll_key(), (KeyPress{13, 0}));
    EXPECT_EQ(in.read_mouse(), (MouseState{0, 0, 0})); // same pass: nothing new
    EXPECT_EQ(in.poll_key(), std::nullopt);
    EXPECT_EQ(in.read_mouse(), (MouseState{5, 6, pc::left_button}));
    EXPECT_EQ(in.poll_key(), std::nullopt); // same pass as the press
    EXPECT_EQ(in.read_mouse(), (MouseState{5, 6, 0}));
    EXPECT_EQ(in.read_mouse(), (MouseState{5, 6, 0}));
    EXPECT_EQ(in.poll_key(), (KeyPress{27, 0}));
    EXPECT_EQ(f.messages(), "");
}

TEST(ScriptedInput, AfterTheEndGivesEscAndReleasedButtons)
{
    Fixture f("move 7 8\npress left\nkey 65");
    auto& in = *f.input;
    EXPECT_EQ(in.read_mouse(), (MouseState{7, 8, pc::left_button}));
    EXPECT_EQ(in.poll_key(), std::nullopt); // the press's own moment
    EXPECT_EQ(in.poll_key(), (KeyPress{65, 0}));
    EXPECT_FALSE(in.ended());
    EXPECT_EQ(in.read_mouse(), (MouseState{7, 8, 0}));
    EXPECT_TRUE(in.ended());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.poll_key(), esc);
        EXPECT_EQ(in.read_mouse(), (MouseState{7, 8, 0}));
    }
    EXPECT_EQ(f.messages(), "input script ended\n");

    Fixture empty("");
    EXPECT_EQ(empty.input->poll_key(), esc);
    EXPECT_EQ(empty.input->poll_key(), esc);
    EXPECT_EQ(empty.messages(), "input script ended\n");
}

TEST(ScriptedInput, GivesUpWhenTheProgramOnlyReadsTheOtherDevice)
{
    Fixture mouse_only("move 1 2\nkey 65");
    auto& in = *mouse_only.input;
    in.read_mouse();
    for (int i = 1; i < pc::input::stuck_read_limit; ++i) in.read_mouse();
    EXPECT_EQ(mouse_only.messages(), "");
    EXPECT_EQ(in.read_mouse(), (MouseState{1, 2, 0}));
    EXPECT_EQ(mouse_only.messages(), "input script stuck at line 2: the program waits for the mouse\n");
    EXPECT_EQ(in.poll_key(), esc);
    EXPECT_EQ(mouse_only.messages(), "input script stuck at line 2: the program waits for the mouse\n");

    Fixture keys_only("# waits\nclick 5 5");
    for (int i = 1; i < pc::input::stuck_read_limit; ++i) EXPECT_EQ(keys_only.input->poll_key(), std::nullopt);
    EXPECT_EQ(keys_only.input->poll_key(), esc);
    EXPECT_EQ(keys_only.messages(), "input script stuck at line 2: the program waits for a key\n");
}

TEST(ScriptedInput, ProgressResetsTheStuckCount)
{
    Fixture f("key 1\nkey 2");
    auto& in = *f.input;
    for (int i = 1; i < pc::input::stuck_read_limit; ++i) in.read_mouse();
    EXPECT_EQ(in.poll_key(), (KeyPress{1, 0}));
    for (int i = 1; i < pc::input::stuck_read_limit; ++i) in.read_mouse();
    EXPECT_EQ(in.poll_key(), (KeyPress{2, 0}));
    EXPECT_EQ(f.messages(), "");
}

} // namespace
