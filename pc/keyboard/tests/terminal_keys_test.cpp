#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keyboard/terminal_keys.h"
#include "pc/keyboard/tests/door_keys.h"

namespace {

using pc::KeyPress;
using pc::keyboard::TerminalKeyDecoder;
using pc::keyboard::TerminalMouse;

KeyPress ch(int code) { return {static_cast<std::uint8_t>(code), 0}; }
KeyPress ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }

void feed(TerminalKeyDecoder& decoder, const std::string& bytes)
{
    for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c));
}

std::vector<KeyPress> keys(TerminalKeyDecoder& decoder)
{
    std::vector<KeyPress> out;
    while (auto key = decoder.take_key()) out.push_back(*key);
    return out;
}

std::vector<KeyPress> decode(const std::string& bytes)
{
    TerminalKeyDecoder decoder;
    feed(decoder, bytes);
    return keys(decoder);
}

TEST(TerminalKeyDecoder, DecodesBytesAndSequences)
{
    const struct {
        std::string bytes;
        std::vector<KeyPress> keys;
    } cases[] = {
        {"aZ~ 0", {ch('a'), ch('Z'), ch('~'), ch(' '), ch('0')}},
        {"\r\n", {ch(13), ch(13)}},
        {"\x7f\b\t", {ch(8), ch(8), ch(9)}},
        {"\x01\x1a\x03\x1c\x1f", {ch(1), ch(26), ch(3), ch(28), ch(31)}},
        {"\xc3\xa9", {ch(0xc3), ch(0xa9)}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
        {"\x1b[H\x1b[1~\x1bOH\x1b[7~", {ext(71), ext(71), ext(71), ext(71)}},
        {"\x1b[F\x1b[4~\x1bOF\x1b[8~", {ext(79), ext(79), ext(79), ext(79)}},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68)}},
        {"\x1b[11~\x1b[[A\x1b[[E", {ext(59), ext(59), ext(63)}},
        {"\x1b[23~\x1b[24~\x1b[Z", {ext(133), ext(134), ext(15)}},
        // Modifiers: xterm's parameter, rxvt's final bytes and letters, and
        // the older xterm's SS3 form.
        {"\x1b[1;5D\x1b[1;2A\x1b[3;5~\x1b[1;2P\x1b[15;3~", {ext(115), ext(72), ext(147), ext(84), ext(108)}},
        {"\x1b[1;6D\x1b[1;4A\x1b[1;8C\x1b[1;9D", {ext(115), ext(152), ext(75)}},
        {"\x1bO5P\x1bO2S\x1bO3Q", {ext(94), ext(87), ext(105)}},
        {"\x1b[3$\x1b[5^\x1b[11^\x1b[2@\x1b[23$", {ext(83), ext(132), ext(94), ext(146), ext(135)}},
        {"\x1b[a\x1b[d\x1bOc\x1bOb", {ext(72), ext(75), ext(116), ext(145)}},
        // F13 to F20 of rxvt and the Linux console: Shift with F3 to F10.
        {"\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[34~", {ext(86), ext(87), ext(88), ext(89), ext(90), ext(93)}},
        // Unknown sequences vanish whole.
        {"a\x1b[99~\x1b[?1;2c\x1b[200~\x1b[E\x1bOx\x1b[1;5Xb", {ch('a'), ch('8'), ch('b')}},
        {"\x1b[M !!c", {ch('c')}},
        // A byte right after Esc is Alt with that key, never Esc and the key.
        {"\x1b" "x\x1b" "X\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm",
         {ext(45), ext(45), ext(16), ext(25), ext(30), ext(38), ext(44), ext(50)}},
        {"\x1b" "1\x1b" "9\x1b" "0\x1b-\x1b=", {ext(120), ext(128), ext(129), ext(130), ext(131)}},
        // Alt goes before Shift, as on the PC; Ctrl with Alt gives nothing.
        {"a\x1b!\x1b\r\x1b\x7f" "b\x1b\x01", {ch('a'), ext(120), ext(28), ext(14), ch('b')}},
        {"\x1b\x1b[A\x1b\x1bOP\x1b\x1b[3~", {ext(152), ext(104), ext(163)}}, // Alt with a sequence
        {"\x1b\x1bx", {ch(27), ext(45)}},
        // A control byte cuts a sequence short and still counts.
        {"\x1b[1\r", {ch(13)}},
        {"\x1b[1\x1b[B", {ext(80)}},
        {"\x1bOM\x1bOp\x1bOj", {ch(13), ch('0'), ch('*')}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (char b : c.bytes) {
            if (b == '\x1b') shown += "ESC";
            else shown += b;
        }
        EXPECT_EQ(decode(c.bytes), c.keys) << shown;
    }
}

TEST(TerminalKeyDecoder, GivesEachDoorKeyAsThePcDoes)
{
    for (const auto& key : pc::keyboard::testing::door_keys()) {
        if (key.terminal.empty()) continue;
        TerminalKeyDecoder decoder;
        for (char c : key.terminal) decoder.feed(static_cast<std::uint8_t>(c));
        decoder.flush();
        std::vector<KeyPress> expected;
        if (key.pc) expected.push_back(*key.pc);
        EXPECT_EQ(keys(decoder), expected) << key.name;
    }
}

TEST(TerminalKeyDecoder, FlushMakesALoneEscTheEscKey)
{
    TerminalKeyDecoder decoder;
    decoder.feed(27);
    EXPECT_TRUE(decoder.waiting());
    EXPECT_EQ(decoder.take_key(), std::nullopt);
    decoder.flush();
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(keys(decoder), std::vector{ch(27)});

    // A sequence cut short by the timeout is dropped, not typed.
    feed(decoder, "\x1b[1;");
    decoder.flush();
    feed(decoder, "A");
    EXPECT_EQ(keys(decoder), std::vector{ch('A')});

    decoder.flush(); // nothing waiting: nothing comes of it
    EXPECT_EQ(decoder.take_key(), std::nullopt);

    // Two Escs that nothing follows are two Esc keys.
    feed(decoder, "\x1b\x1b");
    decoder.flush();
    EXPECT_EQ(keys(decoder), (std::vector{ch(27), ch(27)}));
}

TEST(TerminalKeyDecoder, DecodesSgrMouseReports)
{
    TerminalKeyDecoder decoder;
    feed(decoder, "\x1b[<0;10;5M"    // left down at column 10, row 5
                  "\x1b[<34;12;6M"   // right down while moving: right is added
                  "\x1b[<0;12;6m"    // left up
                  "\x1b[<64;1;1M"    // the wheel: ignored
                  "\x1b[<2;12;6m"    // right up
                  "\x1b[<1;1;1M"     // middle down at the corner
                  "\x1b[<35;2;2M");  // moving with nothing held
    const std::vector<TerminalMouse> expected = {
        {9, 4, pc::left_button},
        {11, 5, pc::left_button | pc::right_button},
        {11, 5, pc::right_button},
        {11, 5, 0},
        {0, 0, pc::middle_button},
        {1, 1, 0},
    };
    std::vector<TerminalMouse> seen;
    while (auto mouse = decoder.take_mouse()) seen.push_back(*mouse);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(decoder.take_key(), std::nullopt);

    feed(decoder, "\x1b[<0;5Mx\x1b[<0;1;1;1m"); // malformed reports vanish too
    EXPECT_EQ(decoder.take_mouse(), std::nullopt);
    EXPECT_EQ(keys(decoder), std::vector{ch('x')});
}

} // namespace
