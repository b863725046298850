// Two commands timed side by side as whole processes: pair_timer ROUNDS
// COMMAND_A ... -- COMMAND_B ...  After a warm-up of each, they run in turn,
// A B A B ..., so that a drift in the machine's speed falls on both alike;
// each with no input and its output thrown away.  Prints one line: the
// median wall time of A and of B in seconds, and the median of the ratios
// A/B of each pair.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Wall seconds of one run, or a negative number when it did not start or
// did not end with status 0.
double run_once(const std::vector<char*>& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> a, b;
    bool second = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--" && !second) {
            second = true;
            continue;
        }
        (second ? b : a).push_back(argv[i]);
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (rounds < 1 || a.empty() || b.empty()) {
        std::fprintf(stderr, "usage: pair_timer ROUNDS COMMAND_A ... -- COMMAND_B ...\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    if (run_once(a) < 0 || run_once(b) < 0) {
        std::fprintf(stderr, "pair_timer: %s or %s failed\n", a[0], b[0]);
        return 1;
    }
    std::vector<double> times_a, times_b, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double time_a = run_once(a), time_b = run_once(b);
        if (time_a < 0 || time_b < 0) {
            std::fprintf(stderr, "pair_timer: a run failed\n");
            return 1;
        }
        times_a.push_back(time_a);
        times_b.push_back(time_b);
        ratios.push_back(time_a / time_b);
    }
    std::printf("%.6f %.6f %.4f\n", median(times_a), median(times_b), median(ratios));
    return 0;
}
