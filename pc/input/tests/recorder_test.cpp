/*
 * Checks that what the recorder writes can be parsed again and gives the program the same input.
 * One test passes key and mouse reads to the recorder, compares the script text and replays its
 * first part through ScriptedInput. The other passes console lines with blanks, control bytes and
 * a backslash, then compares the parsed texts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/input/recorder.h"
#include "pc/input/script.h"
#include "pc/input/scripted_input.h"

namespace {

using pc::KeyPress;
using pc::MouseState;

// What a program took, read by read: a key, or a mouse state.
struct Read {
    // Chooses which of the two members below counts; the other is left at its default.
    bool is_key;
    KeyPress key;
    MouseState mouse;
};

TEST(SessionRecorder, WritesAScriptThatGivesTheSameReads)
{
    const Read session[] = {
        {false, {}, {0, 0, 0}},
        {false, {}, {10, 20, 0}},
        {true, {13, 0}, {}},
        {false, {}, {12, 22, pc::left_button}},          // a move and a press in one read
        {false, {}, {12, 22, pc::left_button}},
        {false, {}, {12, 22, 0}},
        {true, {0, 75}, {}},
        {false, {}, {12, 22, pc::right_button | pc::middle_button}},
        {false, {}, {12, 22, pc::middle_button}},
        {true, {'a', 0}, {}},
    };
    std::string script;
    pc::input::SessionRecorder recorder([&](std::string_view line) { script.append(line).append("\n"); });
    for (const Read& read : session) read.is_key ? recorder.key(read.key) : recorder.mouse(read.mouse);
    // Only changes are written: the opening state at 0, 0 and the repeated left_button state leave
    // no line, while the change from no buttons to right and middle becomes two press lines.
    EXPECT_EQ(script, "move 10 20\nkey 13\nmove 12 22\npress left\nrelease left\next 75\npress right\n"
                      "press middle\nrelease right\nkey 97\n");

    // Played back, the reads see what the program saw, each line at a
    // moment of its own.
    auto parsed = pc::input::parse_input_script(script);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::FILE* errors = std::tmpfile();
    pc::input::ScriptedInput replay(parsed.events, errors);
    EXPECT_EQ(replay.read_mouse(), (MouseState{10, 20, 0})); // the first read's move
    // The move holds back one key read, so key 13 comes at the second.
    EXPECT_EQ(replay.poll_key(), std::nullopt);
    EXPECT_EQ(replay.poll_key(), (KeyPress{13, 0}));
    EXPECT_EQ(replay.poll_key(), std::nullopt);
    EXPECT_EQ(replay.read_mouse(), (MouseState{12, 22, pc::left_button}));
    EXPECT_EQ(replay.read_mouse(), (MouseState{12, 22, 0}));
    EXPECT_EQ(replay.poll_key(), std::nullopt);
    EXPECT_EQ(replay.poll_key(), (KeyPress{0, 75}));
    std::fclose(errors);
}

TEST(SessionRecorder, WritesConsoleLinesThatReadBackAsTyped)
{
    std::string script;
    pc::input::SessionRecorder recorder([&](std::string_view line) { script.append(line).append("\n"); });
    for (std::string_view typed : {"-1 1 -1 1", "", " 30\t45 ", "C:\\GAMES\x1b\x7f\xe9"}) recorder.line(typed);
    // An empty line keeps the blank after the command, and the tab becomes \x09 because it is
    // below 32.
    EXPECT_EQ(script, "line -1 1 -1 1\nline \nline  30\\x0945 \nline C:\\\\GAMES\\x1b\\x7f\\xe9\n");
    auto parsed = pc::input::parse_input_script(script);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::vector<std::string> texts;
    for (const auto& event : parsed.events) texts.push_back(event.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"-1 1 -1 1", "", " 30\t45 ", "C:\\GAMES\x1b\x7f\xe9"}));
}

} // namespace
