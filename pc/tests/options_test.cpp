#include <gtest/gtest.h>

#include <vector>

#include "pc/options.h"

namespace {

pc::ParsedOptions parse(std::vector<std::string> words, bool with_drives = false)
{
    std::vector<char*> argv;
    static char program[] = "plot3d";
    argv.push_back(program);
    for (auto& word : words) argv.push_back(word.data());
    return pc::parse_platform_options(static_cast<int>(argv.size()), argv.data(), with_drives);
}

using Action = pc::ParsedOptions::Action;

TEST(PlatformOptions, ReadsDisplayAndFrames)
{
    auto parsed = parse({"--display=none", "--frames=out"});
    ASSERT_EQ(parsed.action, Action::run);
    EXPECT_EQ(parsed.options.display, "none");
    EXPECT_EQ(parsed.options.frames_directory, "out");
    EXPECT_EQ(parse({}).options.display, std::nullopt);
    EXPECT_EQ(parse({"--display=terminal"}).options.display, "terminal");
    EXPECT_EQ(parse({}).options.console, pc::ConsoleChoice::automatic);
    EXPECT_EQ(parse({"--console=window"}).options.console, pc::ConsoleChoice::window);
    EXPECT_EQ(parse({"--console=terminal"}).options.console, pc::ConsoleChoice::terminal);
}

TEST(PlatformOptions, ReadsTheTerminalGraphicsByName)
{
    EXPECT_EQ(parse({}).options.terminal_graphics, std::nullopt);
    EXPECT_EQ(parse({"--terminal-graphics=sixel"}).options.terminal_graphics, "sixel");
}

TEST(PlatformOptions, ReadsAFrameSizeAndRefusesAMalformedOne)
{
    EXPECT_EQ(parse({}).options.frame_size, std::nullopt);
    EXPECT_EQ(parse({"--frame-size=640x480"}).options.frame_size, (pc::FrameSize{640, 480}));
    EXPECT_EQ(parse({"--frame-size=1x16384"}).options.frame_size, (pc::FrameSize{1, 16384}));
    for (const char* size : {"640", "640x", "x480", "0x480", "640x0", "-1x480", "640x480x2", "64 0x480", "16385x1",
                             "640X480", "0000001x1"}) {
        const auto parsed = parse({std::string("--frame-size=") + size});
        EXPECT_EQ(parsed.action, Action::error) << size;
        EXPECT_EQ(parsed.error, std::string("--frame-size wants WIDTHxHEIGHT, each 1 to 16384, not '") + size + "'");
    }
}

TEST(PlatformOptions, HelpAndVersionWin)
{
    EXPECT_EQ(parse({"--help", "--bogus"}).action, Action::help);
    EXPECT_EQ(parse({"--version"}).action, Action::version);
}

TEST(PlatformOptions, RefusesWhatItDoesNotKnow)
{
    const struct {
        const char* word;
        const char* error;
    } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--display=", "unknown option '--display='"},
        {"--console=none", "unknown console 'none'"},
        {"--frames=", "unknown option '--frames='"},
        {"picture", "unexpected argument 'picture'"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse({c.word});
        EXPECT_EQ(parsed.action, Action::error) << c.word;
        EXPECT_EQ(parsed.error, c.error);
    }
}

// A: and C: have their own options; a further drive is named once.
TEST(PlatformOptions, MountsOnlyFurtherDrivesOnce)
{
    const auto parsed = parse({"--mount=d:/data", "--mount=E:/more"}, true);
    ASSERT_EQ(parsed.action, Action::run);
    const std::vector<std::pair<char, std::string>> mounts = {{'D', "/data"}, {'E', "/more"}};
    EXPECT_EQ(parsed.options.mounts, mounts);
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--mount=A:/x"}, "--mount cannot replace drive A:; --source=DIR names the disk"},
        {{"--mount=c:/x"}, "--mount cannot replace drive C:; --target=DIR names it"},
        {{"--mount=D:/x", "--mount=d:/y"}, "--mount gives drive D: twice"},
        {{"--mount=D"}, "--mount wants L:DIR, not 'D'"},
    };
    for (const auto& c : cases) {
        const auto refused = parse(c.words, true);
        EXPECT_EQ(refused.action, Action::error) << c.error;
        EXPECT_EQ(refused.error, c.error);
    }
}

TEST(PlatformOptions, UsageNamesEveryOption)
{
    const std::string usage = pc::usage_text("plot3d", "Draws.");
    for (const char* option : {"--display=window|terminal|none", "--console=terminal|window",
                               "--terminal-graphics=auto|kitty|sixel|iterm|symbols", "--frames=DIR", "--frame-size=WxH", "--help",
                               "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(usage.rfind("Usage: plot3d [OPTION]...\nDraws.\n", 0), 0u);
}

} // namespace
