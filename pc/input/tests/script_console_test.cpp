/*
 * Runs a whole machine on a script and checks what the console reads, what its screen shows and
 * which messages come out. The first test answers with line commands, the second with keys on the
 * window keyboard. Both go on to the point where the script has run out, since that must give the
 * end of input rather than a hang.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "pc/display.h"
#include "pc/input/scripted_input.h"
#include "pc/machine.h"

namespace {

std::string row(const pc::TextScreen& screen, int r)
{
    std::array<char, pc::text_columns> buffer;
    return std::string(screen.row_text(r, buffer));
}

// A machine whose console is on its display, played by a script.
struct ScriptedMachine {
    explicit ScriptedMachine(const char* text)
    {
        auto script = pc::input::parse_input_script(text);
        EXPECT_TRUE(script.ok()) << script.error;
        // The input keeps the bare FILE pointer, while the fixture goes on owning the file.
        machine.set_input(std::make_unique<pc::input::ScriptedInput>(script.events, errors.get()));
        machine.move_console_to_display();
    }
    std::string messages()
    {
        std::fflush(errors.get());
        std::rewind(errors.get());
        std::string text;
        for (int c; (c = std::fgetc(errors.get())) != EOF;) text += static_cast<char>(c);
        return text;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> output{std::tmpfile(), std::fclose};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors{std::tmpfile(), std::fclose};
    // Declared last, so it is built after the two files it uses and destroyed before they are
    // closed.
    pc::Machine machine{pc::Console(-1, output.get(), "prog"), pc::make_null_display()};
};

TEST(ScriptConsole, ConsoleLinesAreShownAsTypedAndTheLastWaitEnds)
{
    ScriptedMachine m("line -1 1\nline  abc\\x41\nkey 110\n");
    auto& console = m.machine.console();
    double a = 0, b = 0, c = 5;
    console.write("x?  ");
    EXPECT_TRUE(console.read_real(a));
    // The one line -1 1 answers both reads: a takes -1 and b takes 1.
    EXPECT_TRUE(console.read_real(b));
    // The line reads as abcA, which is no number, so the read fails and c keeps 5.
    EXPECT_FALSE(console.read_real(c));
    console.write("Again?  ");
    EXPECT_EQ(m.machine.get_key(true), 'n');
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(row(m.machine.text_screen(), 0), "x?  -1 1");
    EXPECT_EQ(row(m.machine.text_screen(), 1), " abcA");
    EXPECT_EQ(row(m.machine.text_screen(), 2), "Again?  n");
    EXPECT_EQ(m.messages(), "");
    // The wait for the last screen takes the Esc of the ended script.
    m.machine.end_of_run();
    EXPECT_EQ(m.messages(), "input script ended\n");
}

TEST(ScriptConsole, WithoutLinesTheScriptTypesOnTheWindowKeyboard)
{
    ScriptedMachine m("type 7x\nkey backspace\nkey enter\n");
    auto& console = m.machine.console();
    std::int16_t d = 0, e = 3;
    // The backspace removes the x, so Enter hands over 7.
    EXPECT_TRUE(console.read_int(d));
    EXPECT_EQ(d, 7);
    EXPECT_EQ(row(m.machine.text_screen(), 0), "7");
    // Once the script has run out, the console meets the end of its input.
    EXPECT_FALSE(console.read_int(e));
    EXPECT_EQ(e, 3);
    EXPECT_EQ(m.messages(), "input script ended\n");
    m.machine.end_of_run();
}

} // namespace
