#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <string>

#include "pc/console.h"
#include "pc/keyboard_console.h"

namespace {

// Keys typed in advance; a wait after they have run out finds the device
// closed, unless stays_open.
struct TypedKeys final : pc::KeySource {
    std::deque<pc::KeyPress> keys;
    bool stays_open = false;
    bool gone = false;
    std::optional<pc::KeyPress> wait_key(int) override
    {
        if (keys.empty()) {
            gone = !stays_open;
            return std::nullopt;
        }
        const pc::KeyPress key = keys.front();
        keys.pop_front();
        return key;
    }
    bool closed() const override { return gone; }

    void type(const std::string& text)
    {
        for (const char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
    }
};

std::string row(const pc::TextScreen& screen, int r)
{
    std::array<char, pc::text_columns> buffer;
    return std::string(screen.row_text(r, buffer));
}

struct Fixture {
    Fixture() { screen.clear(); }
    TypedKeys keys;
    pc::TextScreen screen;
    pc::KeyboardConsole console{keys, screen};
};

TEST(KeyboardConsole, TypedLinesWithEchoBackspaceAndEscape)
{
    struct Case {
        std::string typed;
        std::string line;
        std::string shown; // on the first row
    } cases[] = {
        {"30 45\r", "30 45\n", "30 45"},
        {"12x\b3\r", "123\n", "123"},
        {"\b\b7\r", "7\n", "7"},             // Backspace on an empty line erases nothing
        {"abc\x7f\r", "ab\n", "ab"},          // Ctrl+Backspace erases too
        {"wrong\x1bright\r", "right\n", "right"},
        {"a\tb\x01\r", "ab\n", "ab"},          // other control keys are not typed
        {"\r", "\n", ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.screen.write(">");
        f.keys.type(c.typed + "next");
        f.keys.stays_open = true;
        EXPECT_EQ(f.console.read_line(), c.line) << c.typed;
        EXPECT_EQ(row(f.screen, 0), ">" + c.shown) << c.typed;
        // Enter moves to the start of the next row.
        EXPECT_EQ(f.screen.cursor_row(), 1) << c.typed;
        EXPECT_EQ(f.screen.cursor_column(), 0) << c.typed;
    }
}

TEST(KeyboardConsole, ExtendedKeysEditNothingAndComeAsTwoCodes)
{
    Fixture f;
    f.keys.keys = {{0, 75}, {'5', 0}, {13, 0}, {0, 72}, {'y', 0}};
    EXPECT_EQ(f.console.read_line(), "5\n");
    EXPECT_EQ(f.console.read_key(), 0);
    EXPECT_EQ(f.console.read_key(), 72);
    EXPECT_EQ(f.console.read_key(), 'y');
    // The keys do not echo: that is the console's choice.
    EXPECT_EQ(row(f.screen, 1), "");
}

TEST(KeyboardConsole, ALongLineWrapsAndErasesBackAcrossTheRow)
{
    Fixture f;
    f.screen.write(std::string(75, '.'));
    f.keys.type("abcdefg\b\b\b\b");
    f.keys.stays_open = true;
    f.keys.keys.push_back({13, 0});
    EXPECT_EQ(f.console.read_line(), "abc\n");
    EXPECT_EQ(row(f.screen, 0), std::string(75, '.') + "abc");
    EXPECT_EQ(row(f.screen, 1), "");
}

TEST(KeyboardConsole, AFullLineRingsTheBell)
{
    Fixture f;
    f.keys.type(std::string(pc::typed_line_limit + 3, 'x') + "\r");
    const auto line = f.console.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), pc::typed_line_limit + 1);
    EXPECT_EQ(f.screen.bells(), 3u);
}

TEST(KeyboardConsole, ClosingEndsTheInput)
{
    Fixture f;
    f.keys.type("12");
    // What was typed without Enter is no line.
    EXPECT_EQ(f.console.read_line(), std::nullopt);
    EXPECT_EQ(f.console.read_key(), -1);

    // A device that stays open is waited for.
    Fixture quiet;
    int rounds = 0;
    struct Later final : pc::KeySource {
        int& rounds;
        explicit Later(int& r) : rounds(r) {}
        std::optional<pc::KeyPress> wait_key(int) override
        {
            return ++rounds < 5 ? std::nullopt : std::optional<pc::KeyPress>(pc::KeyPress{'k', 0});
        }
        bool closed() const override { return false; }
    } later(rounds);
    pc::KeyboardConsole console(later, quiet.screen);
    EXPECT_EQ(console.read_key(), 'k');
    EXPECT_EQ(rounds, 5);
}

// The console reads typed lines by the rules of piped ones, and its text
// and key echo go to the text screen and to the output alike.
TEST(KeyboardConsole, FeedsTheConsole)
{
    std::FILE* output = std::tmpfile();
    pc::TextScreen screen;
    screen.clear();
    TypedKeys keys;
    keys.type("-1 1 abc\r7\rn");
    {
        pc::Console console(-1, output, "prog");
        console.set_text_screen(&screen);
        console.set_keyboard(std::make_unique<pc::KeyboardConsole>(keys, screen));
        EXPECT_TRUE(console.reads_keyboard());
        double a = 0, b = 0, c = 5;
        std::int16_t d = 0;
        console.write("x?  ");
        EXPECT_TRUE(console.read_real(a));
        EXPECT_TRUE(console.read_real(b));
        EXPECT_FALSE(console.read_real(c)); // drops "abc"
        EXPECT_TRUE(console.read_int(d));
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(c, 5);
        EXPECT_EQ(d, 7);
        console.write("Again?  ");
        EXPECT_EQ(console.read_key(true), 'n');
        console.write("\n");
        console.flush();
    }
    EXPECT_EQ(row(screen, 0), "x?  -1 1 abc");
    EXPECT_EQ(row(screen, 1), "7");
    EXPECT_EQ(row(screen, 2), "Again?  n");
    // The typed lines are the user's, not the program's output.
    std::rewind(output);
    std::string written;
    for (int ch; (ch = std::fgetc(output)) != EOF;) written.push_back(static_cast<char>(ch));
    EXPECT_EQ(written, "x?  Again?  n\n");
    std::fclose(output);
}

} // namespace
