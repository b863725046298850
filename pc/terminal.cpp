/*
 * Keeps what is needed to put the terminal back in static data, where the exit and signal handlers
 * can reach it. Entering raw mode saves the old settings and sets raw_fd; setting an exit sequence
 * stores its bytes and length. restore_now undoes whatever is still pending, and a resize signal
 * merely sets a flag for take_resize to collect.
 */
#include "pc/terminal.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace pc::terminal {
namespace {

// Everything here is read by the signal handler, so it is plain static data.
struct termios saved_settings;
// -1 means there is nothing to put back; otherwise saved_settings holds the settings for this
// descriptor.
volatile std::sig_atomic_t raw_fd = -1;
char exit_sequence[64];
volatile std::sig_atomic_t exit_sequence_length = 0;
volatile std::sig_atomic_t resized = 0;

// Each half resets its own mark once done, so a second call, such as the one at exit, finds
// nothing to do.
void restore_now()
{
    if (raw_fd >= 0) {
        tcsetattr(raw_fd, TCSANOW, &saved_settings);
        raw_fd = -1;
    }
    if (exit_sequence_length > 0) {
        const ssize_t ignored = write(STDOUT_FILENO, exit_sequence, static_cast<std::size_t>(exit_sequence_length));
        (void)ignored;
        exit_sequence_length = 0;
    }
}

extern "C" void on_fatal_signal(int signal_number)
{
    restore_now();
    // With the default action back, the raised signal ends the process as that signal would, and a
    // parent sees it in the exit status.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

extern "C" void on_resize(int) { resized = 1; }

extern "C" void restore_at_exit() { restore_now(); }

} // namespace

void install_restore_handlers()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restore_at_exit);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action{};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
    // No SA_RESTART: a wait for a key returns early and redraws.
    struct sigaction action{};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

bool enter_raw_mode(int fd)
{
    // Saving again while raw would record the raw settings as the ones to restore.
    if (raw_fd >= 0) return true;
    struct termios settings;
    if (tcgetattr(fd, &settings) != 0) return false;
    saved_settings = settings;
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Enter now arrives as 13 rather than 10, and Ctrl+S and Ctrl+Q reach the program as keys.
    settings.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // Set after the settings are saved and before they change, so a signal in between restores
    // from a complete copy.
    raw_fd = fd;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        raw_fd = -1;
        return false;
    }
    return true;
}

void leave_raw_mode()
{
    if (raw_fd < 0) return;
    const int fd = raw_fd;
    raw_fd = -1;
    tcsetattr(fd, TCSANOW, &saved_settings);
}

void set_exit_sequence(std::string_view text)
{
    // A signal during the copy sees length 0 and writes nothing, not half a sequence. A text of 70
    // characters is cut to 63.
    exit_sequence_length = 0;
    const std::size_t length = text.size() < sizeof exit_sequence ? text.size() : sizeof exit_sequence - 1;
    std::memcpy(exit_sequence, text.data(), length);
    exit_sequence_length = static_cast<std::sig_atomic_t>(length);
}

void clear_exit_sequence() { exit_sequence_length = 0; }

bool take_resize()
{
    if (!resized) return false;
    resized = 0;
    return true;
}

} // namespace pc::terminal
