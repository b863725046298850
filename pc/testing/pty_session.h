// For tests: a program run on a pseudo-terminal, as a person runs it in a
// terminal window, with what it writes to the terminal collected.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "pc/testing/run_process.h"

namespace pc::testing {

class PtySession {
public:
    // Starts argv[0] with the arguments on a new 80 x 24 terminal; in_child
    // runs in the child just before exec (to set the environment, say).
    explicit PtySession(const std::vector<std::string>& argv, const std::function<void()>& in_child = {})
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            // A signal that dumps core leaves no file behind.
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (in_child) in_child();
            std::vector<char*> words;
            for (const auto& word : argv) words.push_back(const_cast<char*>(word.c_str()));
            words.push_back(nullptr);
            execv(words[0], words.data());
            _exit(127);
        }
        if (pid_ > 0) {
            device_ = ptsname(master_);
            terminal_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
        }
    }
    ~PtySession()
    {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) close(terminal_);
        if (master_ >= 0) close(master_);
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0 && terminal_ >= 0; }
    pid_t pid() const { return pid_; }
    const std::string& device() const { return device_; }
    // Everything the program has written so far.
    const std::string& seen() const { return seen_; }

    // Reads until `wanted` appears after position `from` of seen(), or the
    // time runs out.
    bool read_until(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(10),
                    std::size_t from = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (seen_.find(wanted, from) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
        }
        return true;
    }

    // Reads for a while whatever comes; true while the terminal is open.
    bool read_some(int timeout_ms)
    {
        pollfd request{master_, POLLIN, 0};
        if (poll(&request, 1, timeout_ms) <= 0) return true;
        char chunk[4096];
        const ssize_t got = read(master_, chunk, sizeof chunk);
        if (got <= 0) return false;
        seen_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    // The terminal's window changes size; the program gets SIGWINCH.
    void resize(int columns, int rows)
    {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    void type(const std::string& keys) { [[maybe_unused]] auto put = write(master_, keys.data(), keys.size()); }

    termios settings() const
    {
        termios now{};
        tcgetattr(terminal_, &now);
        return now;
    }
    // Waits until the terminal is (or is no longer) in raw mode.
    bool wait_for_raw(bool raw, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (((settings().c_lflag & ICANON) == 0) == raw) return true;
            read_some(20);
        }
        return false;
    }

    // The exit status, or 128 + the signal that ended the program; -1 when
    // it has not ended within the limit (it is then killed).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                finished_ = true;
                while (read_some(50) && poll_ready()) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            read_some(20);
        }
    }

private:
    bool poll_ready()
    {
        pollfd request{master_, POLLIN, 0};
        return poll(&request, 1, 0) > 0;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int terminal_ = -1;
    bool finished_ = false;
    std::string device_;
    std::string seen_;
};

// The terminal's settings as stty prints them, to compare before and after.
inline std::string stty_settings(const std::string& device, const std::filesystem::path& work)
{
    return run_process("/bin/stty", {"-g", "-F", device}, "", work).out;
}

} // namespace pc::testing
