/*
 * Pins down the script grammar through parse_input_script, and file loading through
 * load_input_script. Small builders make the expected events, and events_of parses a one-line
 * script and clears its line numbers so that the two can be compared as wholes. Two tables carry
 * most of the cases: lines with the events they give, and bad scripts with the exact error text.
 * Since messages are compared word for word, rewording one in the parser means changing it here
 * too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pc/input/script.h"

namespace {

using pc::input::ScriptEvent;
using Kind = ScriptEvent::Kind;

// Kind is left at its default, key. An ordinary key has scan 0 and an extended one code 0, as in
// key(0, 72) for ext 72.
ScriptEvent key(int code, int scan = 0)
{
    ScriptEvent e;
    e.key = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(scan)};
    return e;
}
ScriptEvent move(int x, int y)
{
    ScriptEvent e;
    e.kind = Kind::move;
    e.x = x;
    e.y = y;
    return e;
}
// Kind must be press or release; a click is spelt out as a move and two of these.
ScriptEvent button(Kind kind, int bit)
{
    ScriptEvent e;
    e.kind = kind;
    e.button = bit;
    return e;
}

ScriptEvent line(std::string text)
{
    ScriptEvent e;
    e.kind = Kind::line;
    e.text = std::move(text);
    return e;
}

// The events of a one-line script, line numbers aside.
std::vector<ScriptEvent> events_of(const std::string& line)
{
    auto script = pc::input::parse_input_script(line);
    // Not fatal, so a table goes on to its next case after a failure.
    EXPECT_TRUE(script.ok()) << line << ": " << script.error;
    for (auto& e : script.events) {
        EXPECT_EQ(e.line, 1) << line;
        // The builders leave line at 0, and the defaulted == compares that field too.
        e.line = 0;
    }
    return script.events;
}

// Codes and coordinates are tried at their limits, such as key 255 and move 319 199. Text is taken
// by bytes, so the UTF-8 pair c3 a9 gives two keys.
TEST(InputScript, ReadsEachKindOfLine)
{
    const struct {
        const char* line;
        std::vector<ScriptEvent> events;
    } cases[] = {
        {"key 65", {key(65)}},
        {"key 0", {key(0)}},
        {"key 255", {key(255)}},
        {"key enter", {key(13)}},
        {"key esc", {key(27)}},
        {"key backspace", {key(8)}},
        {"key tab", {key(9)}},
        {"key space", {key(32)}},
        {"ext 72", {key(0, 72)}},
        {"ext 255", {key(0, 255)}},
        {"type Ab1", {key('A'), key('b'), key('1')}},
        {"type \xc3\xa9", {key(0xc3), key(0xa9)}},
        {"move 0 0", {move(0, 0)}},
        {"move 319 199", {move(319, 199)}},
        {"press left", {button(Kind::press, pc::left_button)}},
        {"press right", {button(Kind::press, pc::right_button)}},
        {"press middle", {button(Kind::press, pc::middle_button)}},
        {"release right", {button(Kind::release, pc::right_button)}},
        {"click 10 20",
         {move(10, 20), button(Kind::press, pc::left_button), button(Kind::release, pc::left_button)}},
        {"  \tkey   66 \t ", {key(66)}},
        {"move\t5\t6", {move(5, 6)}},
        {"line 30 45", {line("30 45")}},
        {"line", {line("")}},
        {"line ", {line("")}},
        {"  line  -1 1 ", {line(" -1 1 ")}}, // the text after the one blank, as type has it
        {"line\t#x", {line("#x")}},
        {"line a\\\\b\\x41\\x1b\\xfF", {line("a\\bA\x1b\xff")}},
        {"line \\x0d\r", {line("\r")}}, // the script's own CR ends the line, the escaped one stays
        {"line \xe9t\xe9", {line("\xe9t\xe9")}},
    };
    for (const auto& c : cases) EXPECT_EQ(events_of(c.line), c.events) << c.line;
}

TEST(InputScript, TypeKeepsItsTextAfterTheOneBlank)
{
    // One blank after type is dropped and the rest is text: blank, a, blank, b and two blanks make
    // six keys.
    EXPECT_EQ(events_of("  type  a b  "), (std::vector{key(' '), key('a'), key(' '), key('b'), key(' '), key(' ')}));
    EXPECT_EQ(events_of("type\t#x"), (std::vector{key('#'), key('x')}));
    EXPECT_EQ(events_of("type  "), std::vector{key(' ')});
    // A CR at the end belongs to the line end and is not typed.
    EXPECT_EQ(events_of("type x\r"), std::vector{key('x')});
}

TEST(InputScript, SkipsBlankAndCommentLinesAndNumbersTheRest)
{
    auto script = pc::input::parse_input_script("# start\n\n   \nkey 1\r\n  # indented\nclick 1 2\n\ttype ab");
    ASSERT_TRUE(script.ok()) << script.error;
    std::vector<int> lines;
    for (const auto& e : script.events) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector{4, 6, 6, 6, 7, 7}));
    EXPECT_TRUE(pc::input::parse_input_script("").ok());
    EXPECT_TRUE(pc::input::parse_input_script("").events.empty());
}

TEST(InputScript, RefusesBadLinesWithTheirNumber)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1", "line 1: unknown command 'jump'"},
        {"key 1\n\n# x\nKey 1", "line 4: unknown command 'Key'"},
        {"typed x", "line 1: unknown command 'typed'"},
        {"key", "line 1: key needs a code 0..255 or enter, esc, backspace, tab, space"},
        {"key 1 2", "line 1: extra argument '2' after key"},
        {"key 256", "line 1: key code 256 is out of range 0..255"},
        {"key -1", "line 1: key code -1 is out of range 0..255"},
        {"key 99999999999999999999", "line 1: key code 99999999999999999999 is out of range 0..255"},
        {"key return", "line 1: 'return' is neither a key code nor a key name"},
        {"key 1x", "line 1: '1x' is neither a key code nor a key name"},
        {"ext", "line 1: ext needs a scan code 0..255"},
        {"ext enter", "line 1: 'enter' is not a number"},
        {"ext 300", "line 1: scan code 300 is out of range 0..255"},
        {"type", "line 1: type needs text"},
        {"type ", "line 1: type needs text"},
        {"move 1", "line 1: move needs X Y"},
        {"move 1 2 3", "line 1: extra argument '3' after move"},
        {"move 320 0", "line 1: X 320 is out of range 0..319"},
        {"move 0 200", "line 1: Y 200 is out of range 0..199"},
        {"move 0 y", "line 1: 'y' is not a number"},
        {"click 5", "line 1: click needs X Y"},
        {"click -1 5", "line 1: X -1 is out of range 0..319"},
        {"press", "line 1: press needs a button: left, right or middle"},
        {"release up", "line 1: unknown button 'up'"},
        {"press left right", "line 1: extra argument 'right' after press"},
        {"key 1\nmove 1 2\nmove 1 2 x", "line 3: extra argument 'x' after move"},
        {"lines 1", "line 1: unknown command 'lines'"},
        {"line a\\qb", "line 1: bad escape '\\\\q': line takes \\xHH and \\\\"},
        {"key 1\nline \\x4g", "line 2: bad escape '\\\\x4g': line takes \\xHH and \\\\"},
        {"line \\x4", "line 1: bad escape '\\\\x4': line takes \\xHH and \\\\"},
        {"line a\\x0Ab", "line 1: bad escape '\\\\x0A': a newline ends the line"},
        {"line end\\", "line 1: bad escape '\\\\': line takes \\xHH and \\\\"},
    };
    for (const auto& c : cases) {
        auto script = pc::input::parse_input_script(c.text);
        EXPECT_EQ(script.error, c.error) << c.text;
        // Good lines before the bad one are dropped too: key 1 and move 1 2 ahead of move 1 2 x
        // leave no events.
        EXPECT_TRUE(script.events.empty()) << c.text;
    }
}

TEST(InputScript, EscapedTextReadsBackAsItsBytes)
{
    // Every byte a console line can hold: all but the newline that ends it
    // (which a line refuses, see above).
    std::string every_byte;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\n') every_byte += static_cast<char>(byte);
    const std::string shown = pc::input::escape_script_text(every_byte);
    // Works whether char is signed or not: a byte such as e9 is either negative or above 126, so
    // one of the two bounds refuses it.
    for (char c : shown) EXPECT_TRUE(c >= 32 && c < 127) << static_cast<int>(c);
    EXPECT_EQ(pc::input::escape_script_text("a\\b\n"), "a\\\\b\\x0a");
    // Escaping and parsing are checked as inverses, so a change to the escapes has to be made on
    // both sides.
    EXPECT_EQ(events_of("line " + shown), std::vector{line(every_byte)});
}

TEST(InputScript, LoadsAFile)
{
    const auto path = std::filesystem::temp_directory_path() / "pc_input_script_test.txt";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before it is loaded.
    std::ofstream(path) << "key 1\nbad\n";
    EXPECT_EQ(pc::input::load_input_script(path.string()).error, "line 2: unknown command 'bad'");
    // Opening again truncates the file, so the bad line is gone.
    std::ofstream(path) << "ext 80\n";
    EXPECT_EQ(pc::input::load_input_script(path.string()).events.size(), 1u);
    std::filesystem::remove(path);

    EXPECT_EQ(pc::input::load_input_script("/nonexistent/script").error,
              "cannot read /nonexistent/script: No such file or directory");
    // A directory exists but has no text, so it must be reported as unreadable and not taken for
    // an empty script.
    EXPECT_EQ(pc::input::load_input_script("/").error, "cannot read /: Is a directory");
}

} // namespace
