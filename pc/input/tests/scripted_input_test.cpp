/*
 * Plays short scripts to a ScriptedInput and checks what the reads return, one by one. Fixture
 * parses the whole text first, while LiveFixture feeds a pipe so that waiting can be tested. The
 * order of the reads is part of each test: a read can clear the hold set by the line taken before
 * it, so adding or removing one may shift the later results. Messages go to a temporary file and
 * are compared as the whole text so far, which also shows that none is repeated.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>

#include "pc/input/scripted_input.h"

namespace {

using pc::KeyPress;
using pc::MouseState;

constexpr KeyPress esc{27, 0};

// Returns the text from the start of the file, not just what is new. The read runs to the end of
// the file, after which the stream may be written again, so a test can call this between steps.
std::string contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

// A ScriptedInput on a script text, its messages caught in a temporary file.
struct Fixture {
    explicit Fixture(const char* text)
    {
        auto script = pc::input::parse_input_script(text);
        EXPECT_TRUE(script.ok()) << script.error;
        input = std::make_unique<pc::input::ScriptedInput>(script.events, errors.get());
    }
    std::string messages() { return contents(errors.get()); }

    // Declared before input, which holds a bare pointer to the file, so the file is closed last.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors{std::tmpfile(), std::fclose};
    std::unique_ptr<pc::input::ScriptedInput> input;
};

// A script that a test writes a line at a time through a pipe, as a driver
// writes a FIFO.
struct LiveFixture {
    std::string messages() { return contents(errors.get()); }
    LiveFixture()
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        writer = ends[1];
        pc::input::OpenedScript script;
        // The reader owns the read end; the fixture keeps the write end and closes it itself.
        script.reader = std::make_unique<pc::input::ScriptReader>(ends[0]);
        input = std::make_unique<pc::input::ScriptedInput>(std::move(script), errors.get());
    }
    ~LiveFixture() { close_writer(); }
    void write(const std::string& line) { EXPECT_EQ(::write(writer, line.data(), line.size()), ssize_t(line.size())); }
    void close_writer()
    {
        if (writer >= 0) ::close(writer);
        // Marks the end closed, so the destructor does not close the descriptor a second time.
        writer = -1;
    }
    // Runs steps that must not wait for a line that was never written; a
    // read that does is woken by the end of the script and fails the test.
    void run_without_waiting(const std::function<void()>& steps)
    {
        auto done = std::async(std::launch::async, steps);
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return;
        ADD_FAILURE() << "a read waited for a line that was not written";
        // Closing the write end gives the blocked read its end of file. Without it the future from
        // std::async would wait in its destructor for ever.
        close_writer();
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors{std::tmpfile(), std::fclose};
    std::unique_ptr<pc::input::ScriptedInput> input;
    int writer = -1;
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
    // This second mouse read takes nothing but ends the moment of the move; without it the next
    // poll_key would give no key.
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
    // Only the left bit is cleared, so the right button, pressed one read earlier, stays down to
    // the end of the test.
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
    // The script has run out, so even this held read ends it, and the left button is let go with
    // no release line.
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
    // The read above took the move. These 99999 find the key waiting, one short of the limit of
    // 100000, so the next one gives up.
    for (int i = 1; i < pc::input::stuck_read_limit; ++i) in.read_mouse();
    EXPECT_EQ(mouse_only.messages(), "");
    EXPECT_EQ(in.read_mouse(), (MouseState{1, 2, 0}));
    EXPECT_EQ(mouse_only.messages(), "input script stuck at line 2: the program waits for the mouse\n");
    EXPECT_EQ(in.poll_key(), esc);
    EXPECT_EQ(mouse_only.messages(), "input script stuck at line 2: the program waits for the mouse\n");

    Fixture keys_only("# waits\nclick 5 5");
    // No line is taken first here, so the count starts with the first read, and the 100000th
    // returns Esc itself.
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
    // The first of these is held back by key 1 and is not counted, so 99998 are. With the 99999
    // before it the total is 199997, past the limit had the key not cleared the count.
    for (int i = 1; i < pc::input::stuck_read_limit; ++i) in.read_mouse();
    EXPECT_EQ(in.poll_key(), (KeyPress{2, 0}));
    EXPECT_EQ(f.messages(), "");
}

} // namespace

namespace {

TEST(ScriptedInput, ConsoleLinesWaitForTheConsole)
{
    Fixture f("line -1 1\nkey 13\nmove 4 4\nline\n");
    auto& in = *f.input;
    EXPECT_TRUE(in.gives_lines());
    EXPECT_EQ(in.poll_key(), std::nullopt); // the line is not passed by
    EXPECT_EQ(in.read_mouse(), (MouseState{0, 0, 0}));
    EXPECT_EQ(in.read_line(), "-1 1\n");
    EXPECT_EQ(in.read_mouse(), (MouseState{0, 0, 0})); // the line's own moment
    EXPECT_EQ(in.poll_key(), (KeyPress{13, 0}));
    EXPECT_EQ(in.read_mouse(), (MouseState{0, 0, 0}));
    EXPECT_EQ(in.read_mouse(), (MouseState{4, 4, 0}));
    // A console read clears the hold and takes its line at once, even straight after a mouse read.
    EXPECT_EQ(in.read_line(), "\n");
    EXPECT_EQ(f.messages(), "");
    // At the end the console sees the end of input, and keys are Esc.
    EXPECT_EQ(in.read_line(), std::nullopt);
    EXPECT_EQ(in.read_line(), std::nullopt);
    EXPECT_EQ(in.poll_key(), esc);
    EXPECT_EQ(f.messages(), "input script ended\n");

    EXPECT_FALSE(Fixture("key 1\nclick 1 1").input->gives_lines());
}

TEST(ScriptedInput, AConsoleReadThatFindsAKeyIsStuck)
{
    Fixture f("# first\nkey 89\nline 1");
    // Ends on the first read, without the count that keys and the mouse have.
    EXPECT_EQ(f.input->read_line(), std::nullopt);
    EXPECT_EQ(f.messages(), "input script stuck at line 2: the program waits for a console line\n");
    EXPECT_TRUE(f.input->ended());
    EXPECT_EQ(f.input->poll_key(), esc);
}

TEST(ScriptedInput, ALiveScriptIsReadNoFurtherThanAReadNeeds)
{
    LiveFixture f;
    auto& in = *f.input;
    f.write("click 5 6\n");
    f.run_without_waiting([&] {
        EXPECT_EQ(in.read_mouse(), (MouseState{5, 6, pc::left_button}));
        EXPECT_EQ(in.poll_key(), std::nullopt);
        EXPECT_EQ(in.read_mouse(), (MouseState{5, 6, 0}));
        // The queue is empty here, but a held read does not wait, so it returns no key and the
        // script has not ended.
        EXPECT_EQ(in.poll_key(), std::nullopt); // the release's moment
    });
    f.write("move 7 8\n");
    f.run_without_waiting([&] {
        EXPECT_EQ(in.read_mouse(), (MouseState{7, 8, 0})); // the move alone: no wait for a press
        EXPECT_EQ(in.poll_key(), std::nullopt);
    });
    f.write("key 65\n");
    f.run_without_waiting([&] {
        EXPECT_EQ(in.poll_key(), (KeyPress{65, 0}));
        EXPECT_EQ(in.read_mouse(), (MouseState{7, 8, 0})); // the key's moment
    });
    f.write("line 30 45\n");
    f.run_without_waiting([&] {
        EXPECT_EQ(in.read_line(), "30 45\n");
        // Known only since the line was read: the fixture sets no has_lines, so this was false
        // until now.
        EXPECT_TRUE(in.gives_lines());
        EXPECT_EQ(in.read_mouse(), (MouseState{7, 8, 0}));
        EXPECT_FALSE(in.ended());
    });
    f.close_writer();
    // With the write end closed, the waiting read meets the end of the script and gives Esc.
    EXPECT_EQ(in.poll_key(), esc);
    EXPECT_TRUE(in.ended());
    EXPECT_EQ(f.messages(), "input script ended\n");
}

} // namespace
