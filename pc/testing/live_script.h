// For tests: a program driven through a FIFO as a live script, by a driver
// that writes one line and waits for its effect before it writes the next.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pc/testing/run_process.h"

namespace pc::testing {

struct LiveRun {
    Finished finished;
    // The first step whose effect did not come before the guard ran out,
    // or -1 when every effect came.
    int stalled_step = -1;
};

// Runs program with --input=FIFO added to the arguments.  Each line but
// the last is followed by a wait for progress() (frames saved, a trace's
// length) to grow past what it was before the line was written; the last
// line ends the program.  The guard is a generous bound on the whole run:
// when it runs out the driver stops waiting and closes the script, so a
// program that waits for ever on it ends instead of hanging the test.
inline LiveRun run_live_script(const std::string& program, std::vector<std::string> arguments,
                               const std::vector<std::string>& lines, const std::function<std::size_t()>& progress,
                               const std::filesystem::path& work, std::chrono::seconds guard = std::chrono::seconds(60))
{
    std::filesystem::create_directories(work);
    const std::filesystem::path fifo = work / "live-script";
    std::filesystem::remove(fifo);
    ::mkfifo(fifo.c_str(), 0600);
    arguments.push_back("--input=" + fifo.string());
    LiveRun run;
    std::thread driver([&] {
        const auto deadline = std::chrono::steady_clock::now() + guard;
        std::signal(SIGPIPE, SIG_IGN);
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t i = 0; i < lines.size() && run.stalled_step < 0; ++i) {
            const std::size_t before = progress();
            const std::string line = lines[i] + "\n";
            if (::write(writer, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                run.stalled_step = static_cast<int>(i);
                break;
            }
            while (i + 1 < lines.size() && progress() <= before) {
                if (std::chrono::steady_clock::now() > deadline) {
                    run.stalled_step = static_cast<int>(i);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ::close(writer);
    });
    run.finished = run_process(program, arguments, "", work);
    driver.join();
    return run;
}

// How many entries dir holds now; 0 while it does not exist.
inline std::size_t count_entries(const std::filesystem::path& dir)
{
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(dir, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        ++count;
    return count;
}

} // namespace pc::testing
