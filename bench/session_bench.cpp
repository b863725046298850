// The built program as a whole process: a piped session of ten views with
// no display, every picture saved as a PNG frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int views = 10;

// The set-up line, then per view its angles, a line ending the picture's
// key, and the answer to "Again": y for all but the last.  The rotation
// steps round the surface so that no two pictures are the same.
std::string session_input()
{
    std::string input = "-1 1 -1 1 64 128\n";
    for (int view = 0; view < views; ++view) {
        input += std::to_string(30 + 36 * view) + " 45\n\n";
        input += view + 1 < views ? "y\n" : "n\n";
    }
    return input;
}

// Runs the program on the input file with standard output to output_file;
// the exit status, or -1 when it did not start or did not exit normally.
int run_session(const fs::path& input_file, const fs::path& output_file, const fs::path& frames)
{
    std::string program = PLOT3D_BINARY;
    std::string display = "--display=none";
    std::string frames_option = "--frames=" + frames.string();
    char* argv[] = {program.data(), display.data(), frames_option.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string describe_failure(int status)
{
    if (status < 0) return std::string("plot3d did not start or was killed: ") + PLOT3D_BINARY;
    return "plot3d exited with status " + std::to_string(status);
}

int count_occurrences(const std::string& text, const std::string& word)
{
    int count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

int count_files(const fs::path& directory)
{
    return static_cast<int>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Checks once, outside the timing, that the session really draws and saves
// ten views; a timing of anything less would mean nothing.
std::string check_session(const fs::path& dir)
{
    const fs::path transcript = dir / "transcript";
    const fs::path frames = dir / "check-frames";
    const int status = run_session(dir / "input", transcript, frames);
    if (status != 0) return describe_failure(status);
    std::ifstream in(transcript, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (count_occurrences(text, "Sorting points...") != views) return "the session did not run ten views";
    if (count_files(frames) != views) return "the session did not save ten frames";
    return "";
}

void BM_PipedSession(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "plot3d-bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const fs::path dir = pattern;
    std::ofstream(dir / "input", std::ios::binary) << session_input();

    if (const std::string fault = check_session(dir); !fault.empty()) {
        state.SkipWithError(fault.c_str());
    } else {
        // The frames of each run overwrite those of the last.
        for (auto _ : state) {
            if (const int status = run_session(dir / "input", "/dev/null", dir / "frames"); status != 0) {
                state.SkipWithError(describe_failure(status).c_str());
                break;
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_PipedSession)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
