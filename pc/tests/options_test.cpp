/*
 * Checks how command line words become platform options, and how the help text describes them. The
 * parsing tests go through one helper, which builds an argv from strings and returns an action,
 * the options read and an error text. The action says which of the two matters: the options for a
 * run, the error text for a refusal. The tables of refusals also fix the full message, so a change
 * of wording in the parser needs the same change here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/options.h"

namespace {

// Takes the words by value because argv holds plain pointers into them: the strings must stay
// alive and unmoved until the parser returns. No words at all still gives a count of 1, the
// program's name.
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
    // An option that was not given stays empty, so the caller can tell it from one that names a
    // choice; the console instead has a value of its own for that.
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
    // Both limits are themselves allowed: 1 and 16384 pass here, while 0 and 16385 are refused
    // below.
    EXPECT_EQ(parse({"--frame-size=1x16384"}).options.frame_size, (pc::FrameSize{1, 16384}));
    // Each text breaks one rule: a missing number, a zero, a sign, a third number, a space, a
    // number past the limit, a capital X.
    for (const char* size : {"640", "640x", "x480", "0x480", "640x0", "-1x480", "640x480x2", "64 0x480", "16385x1",
                             "640X480"}) {
        const auto parsed = parse({std::string("--frame-size=") + size});
        EXPECT_EQ(parsed.action, Action::error) << size;
        EXPECT_EQ(parsed.error, std::string("--frame-size wants WIDTHxHEIGHT, each 1 to 16384, not '") + size + "'");
    }
}

// The same options however getopt_long would let them be spelled.
TEST(PlatformOptions, TakesValuesAsGetoptLongDoes)
{
    // A prefix is enough where it fits one option, and the last of repeated options wins. A
    // separate value is taken whatever it looks like, so in the last case --frames is the
    // display's name and not an option.
    const struct {
        std::vector<std::string> words;
        const char* display;
    } cases[] = {
        {{"--display=terminal"}, "terminal"},
        {{"--display", "terminal"}, "terminal"},
        {{"--disp", "none"}, "none"},
        {{"--display=none", "--display", "window"}, "window"},
        {{"--display", "--frames"}, "--frames"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.words);
        ASSERT_EQ(parsed.action, Action::run) << c.words.front() << ": " << parsed.error;
        EXPECT_EQ(parsed.options.display, c.display) << c.words.front();
    }
    // The closing -- ends the options with no operand after it, so this is still a run.
    const auto window = parse({"--window-size", "800x600", "--fullscreen", "--frames", "out", "--"});
    ASSERT_EQ(window.action, Action::run) << window.error;
    EXPECT_EQ(window.options.window_size, (pc::WindowSize{800, 600}));
    EXPECT_TRUE(window.options.fullscreen);
    EXPECT_EQ(window.options.frames_directory, "out");
    EXPECT_FALSE(parse({}).options.fullscreen);
    EXPECT_EQ(parse({}).options.window_size, std::nullopt);
}

// The first of help or version ends the reading, before any error after
// it; an operand is refused only once the options are read.
TEST(PlatformOptions, HelpAndVersionWin)
{
    // In -hV the h is read first, so help wins; in --bogus --help the error comes first. An
    // operand does not stop the reading, so picture -h still gives help, but after -- the word
    // --help is itself an operand.
    const struct {
        std::vector<std::string> words;
        Action action;
    } cases[] = {
        {{"--help", "--bogus"}, Action::help},   {{"-h"}, Action::help},
        {{"--he"}, Action::help},                {{"picture", "-h"}, Action::help},
        {{"--version"}, Action::version},        {{"-V", "--help"}, Action::version},
        {{"-hV"}, Action::help},                 {{"--bogus", "--help"}, Action::error},
        {{"--", "--help"}, Action::error},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.words).action, c.action) << c.words.front();
}

TEST(PlatformOptions, RefusesWhatItDoesNotKnow)
{
    // An empty value counts as a missing one, for --display= as for --frames=. A lone - is an
    // operand, not an option.
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--display="}, "option '--display' requires an argument"},
        {{"--frames"}, "option '--frames' requires an argument"},
        {{"--frames="}, "option '--frames' requires an argument"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--fullscreen=1"}, "option '--fullscreen' doesn't allow an argument"},
        {{"--t=x"}, "option '--t' is ambiguous; possibilities: '--terminal-graphics' '--trace'"},
        {{"--console=none"}, "unknown console 'none'"},
        {{"--window-size=800"}, "--window-size wants WxH, not '800'"},
        {{"--window-size=0x600"}, "--window-size wants WxH, not '0x600'"},
        {{"--window-size=800x600x2"}, "--window-size wants WxH, not '800x600x2'"},
        {{"--window-size=-8x6"}, "--window-size wants WxH, not '-8x6'"},
        {{"picture"}, "unexpected argument 'picture'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--", "--frames=out"}, "unexpected argument '--frames=out'"},
        // Known only to a program with drives.
        {{"--source=disk"}, "unrecognized option '--source=disk'"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.words);
        EXPECT_EQ(parsed.action, Action::error) << c.words.front();
        EXPECT_EQ(parsed.error, c.error);
    }
    // With drives, the prefix names one more.
    EXPECT_EQ(parse({"--t=x"}, true).error,
              "option '--t' is ambiguous; possibilities: '--terminal-graphics' '--trace' '--target'");
}

// A: and C: have their own options; a further drive is named once.
TEST(PlatformOptions, MountsOnlyFurtherDrivesOnce)
{
    const auto parsed = parse({"--mount=d:/data", "--mount=E:/more"}, true);
    ASSERT_EQ(parsed.action, Action::run);
    // Letters are stored in upper case and the mounts keep the order given, so d: comes back as D.
    const std::vector<std::pair<char, std::string>> mounts = {{'D', "/data"}, {'E', "/more"}};
    EXPECT_EQ(parsed.options.mounts, mounts);
    // Drives are compared without regard to case: c: is refused as C:, and D: followed by d: is
    // the same drive twice.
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

// Each program's help tells its own options only.
TEST(PlatformOptions, UsageTellsEachProgramItsOwnOptions)
{
    const std::string plotter = pc::usage_text("plot3d", "Draws.");
    const pc::UsageFacts installer_facts{.with_drives = true, .with_mouse = true, .source_default = {}};
    const std::string installer = pc::usage_text("zed3d-install", "Installs.", installer_facts);
    // Searching backwards from position 0 can match nowhere but at the start, so this tests for a
    // prefix.
    EXPECT_EQ(plotter.rfind("Usage: plot3d [OPTION]...\nDraws.\n", 0), 0u);
    EXPECT_EQ(installer.rfind("Usage: zed3d-install [OPTION]...\nInstalls.\n", 0), 0u);
    // The flags say whether a program's help must hold the text; false means that finding it is a
    // failure.
    const struct {
        const char* text;
        bool plotter, installer;
    } cases[] = {
        {"--display=window|terminal|none", true, true},
        {"--console=terminal|window", true, true},
        {"--terminal-graphics=auto|kitty|sixel|iterm|symbols", true, true},
        {"--window-size=WxH", true, true},
        {"--fullscreen", true, true},
        {"--frames=DIR", true, true},
        {"--input=FILE", true, true},
        {"-h, --help", true, true},
        {"-V, --version", true, true},
        {"--source=DIR", false, true},
        {"--target=DIR", false, true},
        {"--mount=L:DIR", false, true},
        {"click X Y", false, true},
        {"mouse", false, true},
        {"the directory\n                 that holds the program", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plotter.find(c.text) != std::string::npos, c.plotter) << c.text;
        EXPECT_EQ(installer.find(c.text) != std::string::npos, c.installer) << c.text;
    }
    // A start that gives its own disk has the help show it as the default.
    const pc::UsageFacts given{.with_drives = true, .with_mouse = true, .source_default = "/usr/share/disk"};
    const std::string wrapped = pc::usage_text("zed3d-install", "Installs.", given);
    EXPECT_NE(wrapped.find("(default:\n                 /usr/share/disk)"), std::string::npos) << wrapped;
    // The given default replaces the wording used when the source default is empty, as in the
    // installer's first text.
    EXPECT_EQ(wrapped.find("holds the program"), std::string::npos);
}

} // namespace
