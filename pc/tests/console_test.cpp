/*
 * Checks the number parsers on their own and then pc::Console reading a dialogue from a pipe. The
 * parsers return how many characters they used, 0 meaning no number, and the console tests show
 * what that means for the rest of a line. PipedConsole puts the whole input into a pipe before the
 * console exists and collects the output in a temporary file. The order of calls within a test
 * matters, since each read goes on where the one before it stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "pc/console.h"

namespace {

// A console reading the given input from a pipe, as a piped session does.
struct PipedConsole {
    explicit PipedConsole(const std::string& input) : output(std::tmpfile())
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20); // room for a line beyond the longest kept
        // Nobody reads yet, so the input must fit in the pipe or this write would block for good;
        // the longest one here is just over 100,000 bytes.
        EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        // With the write end closed, the console meets the end of input after the last byte
        // instead of waiting for more.
        close(ends[1]);
        read_end = ends[0];
        console = std::make_unique<pc::Console>(read_end, output, "prog");
    }
    ~PipedConsole()
    {
        close(read_end);
        std::fclose(output);
    }
    std::string written()
    {
        // The console's text may still sit in the stream's buffer, so it is flushed before the
        // file is read from its start.
        std::fflush(output);
        std::rewind(output);
        std::string text;
        for (int c; (c = std::fgetc(output)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }
    std::FILE* output;
    int read_end;
    std::unique_ptr<pc::Console> console;
};

TEST(ParseReal, ReadsWhatPercentLfReads)
{
    // An exponent without digits is not part of the number: "1e+" uses one character and gives
    // 1.0, leaving "e+" unread.
    const struct {
        const char* text;
        std::size_t used;
        double value;
    } cases[] = {
        {"30", 2, 30.0},         {"-1.5 2", 4, -1.5},   {"+.25", 4, 0.25},  {"7.", 2, 7.0},
        {"1e3x", 3, 1000.0},     {"2.5E-1", 6, 0.25},   {"1e", 1, 1.0},     {"1e+", 1, 1.0},
        {"0.1", 3, 0.1},         {"12,5", 2, 12.0},     {"-0", 2, -0.0},
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_EQ(pc::parse_real(c.text, value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    double value = 0;
    EXPECT_EQ(pc::parse_real("1e999", value), 5u);
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
}

TEST(ParseReal, FindsNoNumberInTheseAndLeavesTheField)
{
    // Infinity can come from overflow, as with 1e999 above, but not from the word "inf".
    for (const char* text : {"", "abc", ".", "-", "+.", "e5", "-x", "nan", "inf", ",5"}) {
        double value = 42;
        EXPECT_EQ(pc::parse_real(text, value), 0u) << text;
        EXPECT_EQ(value, 42);
    }
}

TEST(ParseInt16, ReadsWhatPercentDReadsAndSaturates)
{
    // A number out of range still uses all its digits: "100000" gives 32767 and 6 characters, so
    // no leftover digits are taken for the next number.
    const struct {
        const char* text;
        std::size_t used;
        int value;
    } cases[] = {
        {"64", 2, 64},         {"-3", 2, -3},          {"+7", 2, 7},
        {"1.5", 1, 1},         {"32767", 5, 32767},    {"32768", 5, 32767},
        {"100000", 6, 32767},  {"-32768", 6, -32768},  {"-99999999999999999999", 21, -32768},
        {"007", 3, 7},
    };
    for (const auto& c : cases) {
        std::int16_t value = -99;
        EXPECT_EQ(pc::parse_int16(c.text, value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    for (const char* text : {"", "x1", "-", ".5", " 5"}) {
        std::int16_t value = 9;
        EXPECT_EQ(pc::parse_int16(text, value), 0u) << text;
        EXPECT_EQ(value, 9);
    }
}

TEST(Console, AnswersSeveralReadsFromOneLine)
{
    // The reads cross an empty line, leading blanks and a tab, although parse_int16 itself refuses
    // a leading blank.
    PipedConsole piped("-1 1\n\n  2.5\t20\n");
    double a = 0, b = 0, c = 0;
    std::int16_t d = 0;
    EXPECT_TRUE(piped.console->read_real(a));
    EXPECT_TRUE(piped.console->read_real(b));
    EXPECT_TRUE(piped.console->read_real(c));
    EXPECT_TRUE(piped.console->read_int(d));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2.5);
    EXPECT_EQ(d, 20);
}

TEST(Console, AReplyWithoutANumberDropsItsLine)
{
    // The 5 goes with "abc": one bad word costs the whole line, and the next read starts at 7.
    PipedConsole piped("abc 5\n7\n");
    double field = 3;
    EXPECT_FALSE(piped.console->read_real(field));
    EXPECT_EQ(field, 3);
    EXPECT_TRUE(piped.console->read_real(field));
    EXPECT_EQ(field, 7);
}

TEST(Console, DiscardDropsTheRestOfTheLineOnly)
{
    PipedConsole piped("1 2 3\n4\n");
    std::int16_t field = 0;
    piped.console->read_int(field);
    piped.console->discard_input();
    piped.console->read_int(field);
    EXPECT_EQ(field, 4);
}

TEST(Console, KeysFromAPipeAreTheNextCharacters)
{
    PipedConsole piped("5\n\nyq\x1b");
    std::int16_t field = 0;
    piped.console->read_int(field);
    // This drops the line end after 5, so the next key is the line end of the empty line.
    piped.console->discard_input();
    EXPECT_EQ(piped.console->read_key(false), '\n');
    EXPECT_EQ(piped.console->read_key(true), 'y');
    EXPECT_EQ(piped.console->read_key(true), 'q');
    EXPECT_EQ(piped.console->read_key(true), 27);
    EXPECT_EQ(piped.console->read_key(true), -1);
    // The echo shows printable characters only.
    EXPECT_EQ(piped.written(), "yq");
}

TEST(Console, WritesTextUnchanged)
{
    PipedConsole piped("");
    piped.console->write("Again (y or n)?  ");
    piped.console->write("\n");
    EXPECT_EQ(piped.written(), "Again (y or n)?  \n");
}

TEST(ConsoleDeathTest, ASecondReadIntoAFieldAtTheEndOfInputEndsTheProgram)
{
    for (const char* input : {"", "   \n\n", "abc\n"}) {
        // The statement runs in a child process, so the console is built inside it. Status 3 marks
        // a changed field or a program that went on, and so cannot pass for the expected 1. With
        // "abc\n" the first read merely drops the line, which is why a fourth read is needed.
        EXPECT_EXIT(
            {
                PipedConsole piped(input);
                double field = 7;
                double other = 8;
                piped.console->read_real(field);
                piped.console->read_real(other); // another field: the dialogue goes on
                piped.console->read_real(field);
                if (field != 7 || other != 8) std::exit(3);
                piped.console->read_real(field); // at the latest this one asks again
                std::exit(3);
            },
            testing::ExitedWithCode(1), "^prog: end of input\n$")
            << input;
    }
}

TEST(Console, LinesEndWithOrWithoutACarriageReturnAndAreCutWhenTooLong)
{
    std::string input = "k\r\ny\r\n12\r\n";
    input += std::string(100'000, 'x') + "\n7\n";
    PipedConsole piped(input);
    auto& console = *piped.console;
    // A key is a line of its own; dropping the rest of it leaves the next line.
    EXPECT_EQ(console.read_key(false), 'k');
    console.discard_input();
    EXPECT_EQ(console.read_key(false), 'y');
    std::int16_t number = 0;
    EXPECT_TRUE(console.read_int(number));
    EXPECT_EQ(number, 12);
    EXPECT_EQ(console.read_key(false), '\n'); // the rest of "12"'s line, without its \r
    // The long line arrives cut to 64 KiB; its excess never becomes a line.
    EXPECT_FALSE(console.read_int(number));
    // The line is cut at 65536 characters. Were the other 34464 kept as a line, this read would
    // meet x's and fail instead of reaching 7.
    EXPECT_TRUE(console.read_int(number));
    EXPECT_EQ(number, 7);
}

} // namespace
