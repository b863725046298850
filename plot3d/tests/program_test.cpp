// The built program as a user runs it: a piped session, its options, and
// the terminal it leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "pc/png_frame.h"
#include "pc/testing/live_script.h"
#include "pc/testing/pty_session.h"
#include "pc/testing/run_process.h"
#include "plot_fixture.h"

namespace {

namespace fs = std::filesystem;

using pc::testing::Finished;

// This process's scratch folders, removed when the tests end.
const fs::path& scratch_root()
{
    // A function-local static is built on the first call and destroyed at normal exit, which
    // removes the whole tree. The process id in the name keeps test processes running side by side
    // out of each other's folders.
    static const struct Root {
        fs::path path = fs::temp_directory_path() / ("plot3d-test-" + std::to_string(getpid()));
        ~Root() { fs::remove_all(path); }
    } root;
    return root.path;
}

// Hands out an empty folder: whatever an earlier call left under the same name is deleted first. A
// test that needs two folders at once must therefore use two names.
fs::path scratch(const std::string& name)
{
    const fs::path dir = scratch_root() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& file) { return pc::testing::read_whole_file(file); }

// Each call empties the folder "run" again, so a test that wants to keep frames or a recording
// passes paths in a folder of its own.
Finished run_plot3d(const std::vector<std::string>& arguments, const std::string& input)
{
    return pc::testing::run_process(PLOT3D_BINARY, arguments, input, scratch("run"));
}

TEST(Program, APipedSessionGivesTheDialogueAndOneFrame)
{
    // Only the parent exists; the program has to create "new" itself before it can save a frame
    // there.
    const fs::path frames = scratch("frames") / "new";
    // The six numbers answer the first six prompts and 30 45 the two angle prompts. The empty line
    // is the key that ends the picture, and n declines another view.
    const Finished run =
        run_plot3d({"--display=none", "--frames=" + frames.string()}, "-1 1 -1 1 64 128\n30 45\n\nn\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string title = std::string(29, ' ') + "Three Dimensional Plot\n\n\n\n";
    EXPECT_EQ(run.out, title +
                           "Smallest value for x?  Largest value for x?  Smallest value for y?  Largest value for y?  "
                           "Number of divisions for x?  Number of divisions for y?  "
                           "Rotation about the z-axis (degrees)?  Tilt about the resulting y-axis (degrees)?  "
                           "After the plot is displayed, press a key to continue.\n"
                           "Evaluating function...\nAdjusting perspective...\nSorting points...\n" +
                           title + "Again (y or n)?  n\n");
    ASSERT_TRUE(fs::exists(frames / "frame-0001.png"));
    EXPECT_FALSE(fs::exists(frames / "frame-0002.png"));

    // The frame is the picture that the phases draw on the same grid.
    TestMachine test;
    GridStorage storage;
    // The same grid and angles as typed above. The order of the phases matters: adjust_perspective
    // sets the sort keys, so it comes before the sort, and the display is set up before anything
    // is drawn.
    set_up_view(storage, {-1, 1, -1, 1, 64, 128}, {30, 45});
    evaluate_grid();
    adjust_perspective();
    sort_by_distance();
    set_up_display();
    draw_facets();
    std::string error;
    const fs::path expected = scratch("expected") / "frame.png";
    ASSERT_TRUE(pc::write_png_frame(expected, test.machine().screen(), error)) << error;
    EXPECT_EQ(slurp(frames / "frame-0001.png"), slurp(expected));
}

TEST(Program, PipedKeysAreLinesAsAPersonTypesThem)
{
    // In the first case k ends a picture, y asks for another, 10 20 gives its angles, and the
    // second k and n finish: 2 views. When the input stops at the angle prompts one view is still
    // made, and the run still ends with status 0.
    const struct {
        const char* what;
        const char* input;
        int views;
    } cases[] = {
        {"a letter ends the picture, then y", "-1 1 -1 1 4 4\n30 45\nk\ny\n10 20\nk\nn\n", 2},
        {"CRLF line ends", "-1 1 -1 1 4 4\r\n30 45\r\n\r\ny\r\n10 20\r\n\r\nn\r\n", 2},
        {"the input ends at the angle prompts", "-1 1 -1 1 4 4\n", 1},
        {"the input ends after the angles", "-1 1 -1 1 4 4\n30 45", 1},
    };
    for (const auto& c : cases) {
        const Finished run = run_plot3d({"--display=none"}, c.input);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        std::size_t views = 0;
        // Counts the views by their progress message; ++at steps past the match just found, or
        // find would return it forever.
        for (std::size_t at = 0; (at = run.out.find("Sorting points...", at)) != std::string::npos; ++at) ++views;
        EXPECT_EQ(views, static_cast<std::size_t>(c.views)) << c.what;
    }
}

// The frames a run saved, by name.
std::map<std::string, std::string> frames_in(const fs::path& dir)
{
    // A folder that was never made counts as no frames. Two empty maps compare equal, so callers
    // also check that one of them holds something.
    return fs::exists(dir) ? pc::testing::snapshot(dir) : std::map<std::string, std::string>{};
}

// Runs each session twice, first from typed input with --record, then from the recording with
// nothing on standard input. Output, status and frames must agree.
TEST(Program, ARecordedSessionReplaysWithoutItsInput)
{
    const struct {
        const char* what;
        const char* input;
        bool ends_input; // the session ran into the end of its input
    } cases[] = {
        {"two views, keys on lines of their own", "-1 1 -1 1\n8 8\n30 45\nk\ny\n10 20\n\nn\n", false},
        {"numbers after the key on its line", "-1 1 -1 1 8 8\n30 45 99\n\ny  10 20\n\nn\n", false},
        {"replies without a number, CRLF", "x\r\n-1 1 -1 1 1\r\n8 8 8\r\n30 45\r\n\r\nn\r\n", false},
        {"bytes that need escapes", "-1 1 -1 1 8 8 \\ \x1b\xe9\n30 45\n\nN\n", false},
        {"the input ends at the angle prompts", "-1 1 -1 1 4 4\n", true},
    };
    for (const auto& c : cases) {
        const fs::path work = scratch("replay");
        const Finished typed = run_plot3d({"--display=none", "--frames=" + (work / "typed").string(),
                                           "--record=" + (work / "session").string()},
                                          c.input);
        const Finished replayed = run_plot3d(
            {"--display=none", "--frames=" + (work / "replayed").string(), "--input=" + (work / "session").string()},
            "");
        EXPECT_EQ(replayed.out, typed.out) << c.what;
        EXPECT_EQ(replayed.status, typed.status) << c.what;
        // Where the typed session ran out of input, the replay runs out of script and says so on
        // standard error, with output and status unchanged.
        EXPECT_EQ(replayed.err, c.ends_input ? "input script ended\n" : "") << c.what;
        EXPECT_FALSE(frames_in(work / "typed").empty()) << c.what;
        EXPECT_TRUE(frames_in(work / "replayed") == frames_in(work / "typed")) << c.what;
    }
}

TEST(Program, ASessionTypedInTheTerminalReplaysWithoutIt)
{
    const fs::path work = scratch("terminal-record");
    // The reference run. A terminal echoes what is typed, so its output is not compared directly;
    // the replay of the terminal session is held against this piped run with the same answers.
    const Finished piped = run_plot3d({"--display=none", "--frames=" + (work / "piped").string()},
                                      "-1 1 -1 1 8 8\n30 45\nk\nn\n");
    {
        pc::testing::PtySession session({PLOT3D_BINARY, "--display=none", "--frames=" + (work / "typed").string(),
                                         "--record=" + (work / "session").string()});
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.read_until("Smallest value for x?  "));
        session.type("-1 1 -1 1 8 8\n");
        ASSERT_TRUE(session.read_until("Rotation about the z-axis (degrees)?  "));
        session.type("30 45\n");
        // The keys are typed without a line end. Before raw mode the terminal would hold k back
        // until a newline came, so the test waits for the switch first.
        ASSERT_TRUE(session.wait_for_raw(true)); // the key that ends the picture
        session.type("k");
        ASSERT_TRUE(session.read_until("Again (y or n)?  "));
        ASSERT_TRUE(session.wait_for_raw(true));
        session.type("n");
        EXPECT_EQ(session.wait(), 0);
    }
    // 107 is k and 110 is n. The first line is recorded once, although six prompts take their
    // numbers from it.
    EXPECT_EQ(slurp(work / "session"), "line -1 1 -1 1 8 8\nline 30 45\nkey 107\nkey 110\n");
    const Finished replayed = run_plot3d(
        {"--display=none", "--frames=" + (work / "replayed").string(), "--input=" + (work / "session").string()}, "");
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(replayed.out, piped.out);
    EXPECT_FALSE(frames_in(work / "replayed").empty());
    EXPECT_TRUE(frames_in(work / "replayed") == frames_in(work / "piped"));
}

TEST(Program, RecordsLinesAndKeysAsTheProgramTakesThem)
{
    const fs::path work = scratch("record");
    // The k line gives key 107 and loses its rest. The y gives key 121, then the angle prompts
    // take " 10 20" from the same line; its leading blank is kept, hence the two blanks after
    // "line". The empty line is recorded as key 10 and n as key 110.
    run_plot3d({"--display=none", "--record=" + (work / "session").string()}, "-1 1 -1 1 4 4\n30 45\nk rest\ny 10 20\n\nn\n");
    // The rest of a key's line counts only when a number is looked for
    // in it; the first discard after the picture drops "rest".
    EXPECT_EQ(slurp(work / "session"),
              "line -1 1 -1 1 4 4\nline 30 45\nkey 107\nkey 121\nline  10 20\nkey 10\nkey 110\n");
}

TEST(Program, AScriptWithoutLinesLeavesTheDialogueToStandardInput)
{
    const fs::path work = scratch("keys-only");
    // Two rounds of a key that ends the picture and an answer: blank, y (121), blank, n (110). The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(work / "keys") << "key 32\nkey 121\nkey 32\nkey 110\n";
    const Finished run = run_plot3d({"--display=none", "--input=" + (work / "keys").string()},
                                    "-1 1 -1 1 4 4\n30 45\n10 20\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Again (y or n)?  y\n"), std::string::npos);
    EXPECT_NE(run.out.find("Again (y or n)?  n\n"), std::string::npos);
}

TEST(Program, ADriverWritingAFifoALineAtATimeGetsItsViews)
{
    // Each line waits until the program has acted on it: a prompt more on
    // standard output, or a frame saved.
    const fs::path work = scratch("live");
    // Adds the number of saved frames to the size of standard output, so the sum grows whichever
    // of the two the program produces. On error file_size returns its largest value, so a file
    // that does not exist yet is counted as 0.
    const auto progress = [&] {
        std::error_code none;
        const auto written = fs::file_size(work / "run" / "stdout", none);
        return pc::testing::count_entries(work / "frames") + (none ? 0 : written);
    };
    const auto live = pc::testing::run_live_script(
        PLOT3D_BINARY, {"--display=none", "--frames=" + (work / "frames").string()},
        {"line -1 1 -1 1 8 8", "line 30 45", "key 32", "key 121", "line 10 20", "key 32", "key 110"}, progress,
        work / "run");
    EXPECT_EQ(live.stalled_step, -1) << "the program did not act on that line";
    EXPECT_EQ(live.finished.status, 0) << live.finished.err;
    EXPECT_EQ(pc::testing::count_entries(work / "frames"), 2u);
    EXPECT_NE(live.finished.out.find("Again (y or n)?  n\n"), std::string::npos);
}

// However little address space it gets, the plotter ends with its own
// out-of-memory line and status 4, draws its view, or cannot start and
// says so in a line: never a signal. (Below about 3 MiB the kernel cannot
// even map the program, and kills it in exec; the sweep starts above.)
TEST(Program, RunningOutOfMemoryEndsWithALineNotASignal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs terabytes of address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer needs terabytes of address space";
#endif
#endif
    const std::string session = "-1 1 -1 1 64 128\n30 45\n\nn\n";
    for (int kib = 4096; kib <= 12288; kib += 64) {
        // The shell sets the limit, in KiB, and exec then replaces the shell with the program, so
        // the limit applies to the program and the status is its own. The word after the -c script
        // becomes $0, which hands over the binary's path without writing it into the script.
        const Finished run = pc::testing::run_process(
            "/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" --display=none", PLOT3D_BINARY},
            session, scratch("limited"));
        ASSERT_LT(run.status, 128) << kib << " KiB: " << run.err;
        if (run.status == 0) continue;
        const bool own_line = run.out.ends_with("Fatal error:  out of memory\n") && run.err.empty();
        const bool cannot_start = run.err.find('\n') == run.err.size() - 1;
        EXPECT_TRUE(own_line || cannot_start) << kib << " KiB, status " << run.status << ": " << run.err;
        if (run.status != 127) { // 127: the loader's own line
            EXPECT_EQ(run.status, 4) << kib << " KiB: " << run.err;
        }
    }
}

TEST(Program, TellsItsOptions)
{
    for (const char* asked : {"--help", "-h"}) {
        const Finished help = run_plot3d({asked}, "");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: plot3d [OPTION]...\n", 0), 0u);
        EXPECT_NE(help.out.find("--frames=DIR"), std::string::npos);
        EXPECT_EQ(help.out.find("--source"), std::string::npos) << "the plotter has no drives";
    }
    for (const char* asked : {"--version", "-V"}) {
        const Finished version = run_plot3d({asked}, "");
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind("plot3d ", 0), 0u);
    }

    // A usage error is its line and where the help is, nothing more.
    const struct {
        // One entry per argument word, so the bad display name is tried both after '=' and as a
        // word of its own. After -- an option is an ordinary argument, which is why --help is
        // refused there.
        std::vector<std::string> words;
        const char* line;
    } cases[] = {
        {{"--fast"}, "unrecognized option '--fast'"},
        {{"--display=vga"}, "unknown display 'vga'"},
        {{"--display", "vga"}, "unknown display 'vga'"},
        {{"--terminal-graphics=regis"}, "unknown terminal graphics 'regis'"},
        {{"--display=none", "--frames"}, "option '--frames' requires an argument"},
        {{"--source=disk"}, "unrecognized option '--source=disk'"},
        {{"more"}, "unexpected argument 'more'"},
        {{"--", "--help"}, "unexpected argument '--help'"},
    };
    for (const auto& c : cases) {
        const Finished refused = run_plot3d(c.words, "");
        EXPECT_EQ(refused.status, 2) << c.line;
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "plot3d: " + std::string(c.line) + "\nTry 'plot3d --help' for more information.\n");
    }

    // Kept out of the table because this refusal has no line pointing to the help.
    const Finished sizeless = run_plot3d({"--frame-size=640x480"}, "");
    EXPECT_EQ(sizeless.status, 2);
    EXPECT_EQ(sizeless.err, "plot3d: --frame-size needs --frames=DIR\n");
}

// A blank as well as '=' between an option and its value.
TEST(Program, TakesAValueAfterABlank)
{
    const Finished run = run_plot3d({"--display", "none"}, "0 1 0 1 2 2\n0 0\n\nn");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Again (y or n)?  n\n"), std::string::npos);
}

TEST(Program, AWindowItCannotOpenFallsBackWithOneLine)
{
    // Changes this process's environment, which the runs below inherit. SDL_VIDEODRIVER goes as
    // well as the two desktop names, since it could choose a driver that needs no desktop.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    const Finished run = run_plot3d({"--display=window"}, "0 1 0 1 2 2\n0 0\n\nn");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.out.find("Again (y or n)?  n\n"), std::string::npos);

    // Without a window, the console asked for in one stays in the terminal.
    const Finished moved = run_plot3d({"--console=window"}, "0 1 0 1 2 2\n0 0\n\nn");
    EXPECT_EQ(moved.status, 0);
    EXPECT_EQ(moved.err, "plot3d: no window for the console; it stays in the terminal\n");
    EXPECT_EQ(moved.out, run.out);
    // A display that is no window cannot hold it.
    const Finished refused = run_plot3d({"--console=window", "--display=none"}, "");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "plot3d: --console=window needs --display=window\n");
}

// What the dynamic loader says it loaded in a run started by `start`, which
// gets the folder for the loader's trace.
template <typename Start>
std::string loader_trace(const std::string& name, Start start)
{
    // With LD_DEBUG_OUTPUT the loader adds the process id to the file name, so the names are not
    // known beforehand and every file in the folder is joined. `start` has to wait for the program
    // to end, or the trace may be read half written. An ASSERT that fails in it leaves only
    // `start`; the caller still checks the trace.
    const fs::path folder = scratch(name + "-trace");
    start(folder / "trace");
    std::string trace;
    for (const auto& file : fs::directory_iterator(folder)) trace += slurp(file.path());
    return trace;
}

// The terminal display on a pseudo-terminal, its dynamic loader tracing
// into `trace`.
void trace_in_child(const fs::path& trace)
{
    // The trace goes to files because standard error is the terminal here, and the trace would mix
    // with the dialogue. The colour settings ask for 24-bit colours, which the test looks for.
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
    setenv("COLORTERM", "truecolor", 1);
    setenv("TERM", "xterm-256color", 1);
}

TEST(Program, LoadsTheWindowsAndTheTerminalsLibrariesOnlyToUseThem)
{
    // The dynamic loader names every library it loads.
    setenv("LD_DEBUG", "files", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // These runs inherit LD_DEBUG, so the trace lands in their standard error beside the program's
    // own messages; the checks below search that text instead of comparing it whole.
    const Finished none = run_plot3d({"--display=none"}, "0 1 0 1 2 2\n0 0\n\nn");
    const Finished version = run_plot3d({"--version"}, "");
    // A desktop named, but the program copied beside modules that cannot
    // be loaded (found before the build's own): it says so and goes on
    // without a window.
    const fs::path alone = scratch("alone") / "plot3d";
    fs::copy_file(PLOT3D_BINARY, alone);
    for (const char* module : {"pc_window.so", "pc_terminal_picture.so"})
        std::ofstream(alone.parent_path() / module) << "not a module\n";
    setenv("DISPLAY", ":97", 1);
    const Finished moduleless =
        pc::testing::run_process(alone.string(), {"--display=window"}, "0 1 0 1 2 2\n0 0\n\nn", scratch("alone-run"));
    unsetenv("DISPLAY");
    // Has to be unset again, or later runs would carry a trace in the standard error that other
    // tests compare exactly.
    unsetenv("LD_DEBUG");
    for (const Finished* run : {&none, &version, &moduleless}) {
        EXPECT_EQ(run->status, 0) << run->err;
        // The checks for absent libraries would also pass on an empty trace; finding a library
        // that is loaded rules that out.
        EXPECT_NE(run->err.find("libpng"), std::string::npos) << "the loader's trace is there";
        EXPECT_EQ(run->err.find("SDL2"), std::string::npos) << run->err;
        EXPECT_EQ(run->err.find("libchafa"), std::string::npos) << run->err;
    }
    // The copied program is left out: it does try the window module, and its error names the file.
    for (const Finished* run : {&none, &version}) {
        EXPECT_EQ(run->err.find("/pc_window.so"), std::string::npos);
        EXPECT_EQ(run->err.find("/pc_terminal_picture.so"), std::string::npos);
    }
    const std::string refused = "plot3d: cannot load the window module: " + (alone.parent_path() / "pc_window.so").string();
    EXPECT_NE(moduleless.err.find(refused), std::string::npos) << moduleless.err;
    EXPECT_NE(moduleless.err.find("; showing nothing\n"), std::string::npos) << moduleless.err;
    EXPECT_NE(moduleless.out.find("Again (y or n)?  n\n"), std::string::npos);

    // The terminal display loads libchafa with its module, and draws.
    const std::string drawn = loader_trace("terminal", [&](const fs::path& trace) {
        pc::testing::PtySession session({PLOT3D_BINARY, "--display=terminal"}, [&] { trace_in_child(trace); });
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.read_until("Smallest value for x?  ")) << session.seen();
        session.type("-1 1 -1 1 16 16\n30 45\n");
        EXPECT_TRUE(session.read_until("\x1b[38;2;")) << "a picture in colour";
        // The picture would wait for a key; the signal ends the program there instead, with status
        // 128 + 15 = 143.
        kill(session.pid(), SIGTERM);
        EXPECT_EQ(session.wait(), 128 + SIGTERM);
    });
    EXPECT_NE(drawn.find("/pc_terminal_picture.so"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("libchafa"), std::string::npos);
    EXPECT_EQ(drawn.find("SDL2"), std::string::npos);

    // Without a module it can load the terminal shows nothing, and the
    // dialogue goes on.
    const std::string bare = loader_trace("alone-terminal", [&](const fs::path& trace) {
        pc::testing::PtySession session({alone.string(), "--display=terminal"}, [&] { trace_in_child(trace); });
        ASSERT_TRUE(session.started());
        EXPECT_TRUE(session.read_until("plot3d: cannot load the terminal picture module: ")) << session.seen();
        EXPECT_TRUE(session.read_until("; showing nothing")) << session.seen();
        session.type("0 1 0 1 2 2\n0 0\n\n");
        EXPECT_TRUE(session.read_until("Again (y or n)?")) << session.seen();
        session.type("n\n");
        EXPECT_EQ(session.wait(), 0) << session.seen();
        EXPECT_EQ(session.seen().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
    });
    EXPECT_NE(bare.find("libpng"), std::string::npos) << "the loader's trace is there";
    EXPECT_EQ(bare.find("libchafa"), std::string::npos) << bare;
}

TEST(Program, AKeyOfSeveralBytesEndsThePictureAloneOnATerminal)
{
    // Each key is one key to the picture; the question after it waits for
    // a key of its own, and n then ends the program.
    const struct {
        const char* name;
        // Alt+2 is written as two adjacent literals because a hex escape takes every hex digit
        // that follows: "\x1b2" would be a single escape, not Esc and 2. Esc alone is also how the
        // other three begin, so the program has to tell it from the start of a longer key.
        const char* bytes;
        const char* recorded;
    } keys[] = {{"F1", "\x1bOP", "ext 59\n"},
                {"Up", "\x1b[A", "ext 72\n"},
                {"Alt+2", "\x1b" "2", "ext 121\n"},
                {"Esc", "\x1b", "key 27\n"}};
    for (const auto& key : keys) {
        const fs::path recording = scratch("several-bytes") / "keys";
        pc::testing::PtySession session({PLOT3D_BINARY, "--display=none", "--record=" + recording.string()});
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.read_until("Smallest value for x?  ")) << session.seen();
        session.type("-1 1 -1 1 8 8\n30 45\n");
        ASSERT_TRUE(session.read_until("Sorting points...")) << key.name << session.seen();
        ASSERT_TRUE(session.wait_for_raw(true)) << key.name;
        session.type(key.bytes);
        const std::string prompt = "Again (y or n)?  ";
        ASSERT_TRUE(session.read_until(prompt)) << key.name << session.seen();
        // -1 means that the program is still running after 300 ms. A byte left over from the key
        // could have been taken as the answer.
        EXPECT_EQ(session.wait(std::chrono::milliseconds(300)), -1) << key.name << ": the question waits";
        const std::size_t asked = session.seen().rfind(prompt) + prompt.size();
        EXPECT_EQ(session.seen().substr(asked), "") << key.name << ": nothing of the key is left for it";
        session.type("n");
        EXPECT_EQ(session.wait(), 0) << key.name << session.seen().substr(asked);
        // An angle prompt after this point would mean that the question had been answered with
        // another view.
        EXPECT_EQ(session.seen().find("Rotation about", asked), std::string::npos) << key.name;
        // The dialogue's lines, then the key as the one key it was.
        EXPECT_EQ(slurp(recording), "line -1 1 -1 1 8 8\nline 30 45\n" + std::string(key.recorded) + "key 110\n")
            << key.name;
    }
}

// One way to end the program during a picture. `signal` also gives the expected status, 128 +
// signal, whether it comes from a key or from kill().
struct SignalCase {
    const char* name;
    int signal;
    int key = -1; // the terminal's key for it (an index of c_cc), or kill()
};

// Notes the terminal's settings, brings up a picture, ends the program and compares the settings
// again. A failed ASSERT leaves only this function, so the remaining cases still run.
void expect_terminal_restored_after(const SignalCase& c)
{
    pc::testing::PtySession session({PLOT3D_BINARY, "--display=terminal"}, [] {
        setenv("COLORTERM", "truecolor", 1);
        setenv("TERM", "xterm-256color", 1); // symbols, whatever terminal runs the tests
    });
    ASSERT_TRUE(session.started());
    const termios before = session.settings();
    const std::string settings_before = pc::testing::stty_settings(session.device(), scratch("stty"));
    ASSERT_FALSE(settings_before.empty());

    ASSERT_TRUE(session.read_until("Smallest value for x?  ")) << session.seen();
    session.type("-1 1 -1 1 16 16\n30 45\n");
    // The picture goes up on the alternate screen; once drawn, the program
    // waits for its key with the terminal in raw mode.
    ASSERT_TRUE(session.read_until("\x1b[?1049h")) << session.seen();
    EXPECT_TRUE(session.wait_for_raw(true)) << c.name;
    EXPECT_FALSE(session.settings().c_lflag & ECHO) << c.name;
    EXPECT_TRUE(session.read_until("\x1b[38;2;")) << c.name << ": a picture in colour";

    // Types the byte that the terminal had assigned to the key at the start, by default 3 for
    // Ctrl+C, so this path needs no kill() from the test.
    if (c.key >= 0)
        session.type(std::string(1, static_cast<char>(before.c_cc[c.key])));
    else
        kill(session.pid(), c.signal);
    EXPECT_EQ(session.wait(), 128 + c.signal) << c.name;
    EXPECT_NE(session.seen().find("\x1b[?25h\x1b[?1049l"), std::string::npos)
        << c.name << ": cursor shown, alternate screen left";
    EXPECT_EQ(pc::testing::stty_settings(session.device(), scratch("stty")), settings_before) << c.name;
}

TEST(Program, ASignalDuringThePictureRestoresTheTerminal)
{
    // SIGQUIT is tried both through its key and through kill(). Entries without a key keep the
    // default -1, which selects kill().
    const SignalCase cases[] = {
        {"Ctrl+C", SIGINT, VINTR},
        {"Ctrl+\\", SIGQUIT, VQUIT},
        {"SIGTERM", SIGTERM},
        {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},
        {"SIGABRT", SIGABRT},
        {"SIGSEGV", SIGSEGV},
    };
    for (const auto& c : cases) expect_terminal_restored_after(c);
}

TEST(Program, RandomInputNeverHangsOrCrashes)
{
    // Whatever the bytes, the dialogue ends: at the end of input at the
    // latest, with status 1, or normally.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int round = 0; round < 8; ++round) {
        std::string bytes(4096, '\0');
        for (char& byte : bytes) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            byte = static_cast<char>(state);
        }
        // Rounds 1, 3, 5 and 7 answer the six grid prompts first, so their random bytes go to what
        // follows.
        if (round % 2) bytes = "-1 1 -1 1 8 8\n" + bytes; // past the dialogue into the views
        const Finished run = run_plot3d({"--display=none"}, bytes);
        EXPECT_TRUE(run.status == 0 || run.status == 1) << "round " << round << ": status " << run.status;
    }
    // Keys from a script of random keys and clicks: the views end when the
    // script does, at the latest.
    const fs::path script = scratch("script") / "keys";
    {
        std::ofstream out(script);
        for (int line = 0; line < 200; ++line) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            // The remainder picks the entry: 0 a click, 1 a key, 2 an ext. Clicks stay within 0 to
            // 319 across and 0 to 199 down, and codes within 0 to 255.
            if (state % 3 == 0)
                out << "click " << state % 320 << " " << (state >> 20) % 200 << "\n";
            else
                out << (state % 3 == 1 ? "key " : "ext ") << (state >> 8) % 256 << "\n";
        }
    }
    std::string dialogue = "-1 1 -1 1 8 8\n";
    // The script has no line entries, so the numbers come from standard input. A view takes one
    // script entry to end the picture and another to answer the question, so 200 entries last for
    // at most 100 views. Their angles run from 0 45 to 693 45, past a full turn.
    for (int view = 0; view < 100; ++view) dialogue += std::to_string(view * 7) + " 45\n";
    const Finished scripted = run_plot3d({"--display=none", "--input=" + script.string()}, dialogue);
    EXPECT_TRUE(scripted.status == 0 || scripted.status == 1) << scripted.status << scripted.err;
}

} // namespace
