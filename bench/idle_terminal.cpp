// What a waiting screen costs in a terminal: a program in a
// pseudo-terminal is given its answers, draws its screen, and then its CPU
// time is read while it waits for a key.
//   idle_terminal SECONDS ANSWERS PROGRAM [ARGUMENT ...]
// ANSWERS (C escapes \n allowed) go to it once it has asked its first
// question; "" for none.
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "bench/cpu_time.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads what the program writes until `quiet` passes with nothing new, or
// until the deadline; true when `wanted` was seen.
bool drain(int master, std::string& seen, const std::string& wanted, std::chrono::milliseconds quiet,
           std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        pollfd request{master, POLLIN, 0};
        if (poll(&request, 1, 10) > 0) {
            char chunk[4096];
            const ssize_t got = read(master, chunk, sizeof chunk);
            if (got <= 0) return false;
            seen.append(chunk, static_cast<std::size_t>(got));
            last = Clock::now();
        } else if (seen.find(wanted) != std::string::npos && Clock::now() - last >= quiet) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: idle_terminal SECONDS ANSWERS PROGRAM [ARGUMENT ...]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const std::string answers = unescape(argv[2]);
    int master = -1;
    winsize size{};
    size.ws_col = 160;
    size.ws_row = 50;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("idle_terminal: forkpty");
        return 1;
    }
    if (pid == 0) {
        setenv("COLORTERM", "truecolor", 1);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    std::string seen;
    bool ok = answers.empty() ||
              (drain(master, seen, "?", std::chrono::milliseconds(100), std::chrono::seconds(10)) &&
               write(master, answers.data(), answers.size()) == static_cast<ssize_t>(answers.size()));
    ok = ok && drain(master, seen, "\x1b[?1049h", std::chrono::milliseconds(500), std::chrono::seconds(20));
    if (ok) {
        const double before = cpu_seconds(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double used = cpu_seconds(pid) - before;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%.4f s CPU in %.2f s = %.3f %% of a core\n", used, elapsed, 100 * used / elapsed);
    } else {
        std::fprintf(stderr, "idle_terminal: the screen did not come up\n");
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return ok ? 0 : 1;
}
