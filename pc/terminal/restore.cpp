/*
 * Keeps the terminal's old settings and the screen's enter and leave sequences in static data,
 * from which exit, fatal signals and Ctrl+Z give the terminal back. raw_fd is the descriptor in
 * raw mode, or -1 when there are no settings to restore. Exit and fatal signals restore and then
 * forget this state, while a stop keeps it to take the terminal again afterwards. The rest of the
 * program learns of signals by polling take_redraw and screen_retaken.
 */
#include "pc/terminal/restore.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace pc::terminal {
namespace {

// Everything here is read by the signal handlers, so it is plain static data
// and the handlers call only async-signal-safe functions.
struct termios saved_settings;
// Kept for on_stop, since the shell may have changed the settings while the program was stopped.
struct termios raw_settings;
volatile std::sig_atomic_t raw_fd = -1;

// A length of 0 means there is nothing to send, whatever the text holds.
struct Sequence {
    char text[64];
    volatile std::sig_atomic_t length = 0;
};
Sequence enter_sequence;
Sequence leave_sequence;
volatile std::sig_atomic_t redraw = 0;
volatile std::sig_atomic_t retaken = 0;

// The length is 0 during the copy, so a handler that runs in between finds nothing to send. Text
// of 64 bytes or more is cut to its first 63.
void set_sequence(Sequence& sequence, std::string_view text)
{
    sequence.length = 0;
    const std::size_t length = text.size() < sizeof sequence.text ? text.size() : sizeof sequence.text - 1;
    std::memcpy(sequence.text, text.data(), length);
    sequence.length = static_cast<std::sig_atomic_t>(length);
}

// Goes on after a partial write and gives up on an error, so a handler cannot loop forever on a
// closed terminal.
void write_sequence(const Sequence& sequence)
{
    std::size_t done = 0;
    const auto length = static_cast<std::size_t>(sequence.length);
    while (done < length) {
        const ssize_t put = write(STDOUT_FILENO, sequence.text + done, length - done);
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

// Cooked mode and the main screen, keeping what is needed to come back.
void hand_back()
{
    if (raw_fd >= 0) tcsetattr(raw_fd, TCSANOW, &saved_settings);
    if (leave_sequence.length > 0) write_sequence(leave_sequence);
}

// Clearing the state makes a second call do nothing, as when exit follows an explicit restore.
void restore_now()
{
    hand_back();
    raw_fd = -1;
    leave_sequence.length = 0;
    enter_sequence.length = 0;
}

// Raising the signal again under its default action lets the parent process see which signal ended
// the program.
extern "C" void on_fatal_signal(int signal_number)
{
    restore_now();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Ctrl+Z: the terminal goes back to the shell, the program stops; after fg
// (SIGCONT) it takes the terminal again and draws its picture anew.
extern "C" void on_stop(int signal_number)
{
    const int saved_errno = errno;
    hand_back();
    signal(signal_number, SIG_DFL);
    // A signal is blocked while its own handler runs; without unblocking it, the raise would stay
    // pending and the program would not stop at this point.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal_number);
    // Running again.
    struct sigaction action{};
    // The default action was set in order to stop, so the handler must be put back for the next
    // Ctrl+Z.
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    if (raw_fd >= 0) tcsetattr(raw_fd, TCSANOW, &raw_settings);
    if (enter_sequence.length > 0) {
        write_sequence(enter_sequence);
        retaken = retaken + 1;
    }
    redraw = 1;
    errno = saved_errno;
}

extern "C" void on_redraw_signal(int) { redraw = 1; }

extern "C" void restore_at_exit() { restore_now(); }

// No SA_RESTART: a wait for a key returns early and can redraw.
void handle(int signal_number, void (*handler)(int), int flags = 0)
{
    struct sigaction old{};
    // A signal that was ignored at the start stays ignored, such as SIGHUP under nohup.
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void install_restore_handlers()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restore_at_exit);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        handle(signal_number, on_fatal_signal);
    handle(SIGTSTP, on_stop);
    handle(SIGWINCH, on_redraw_signal);
    handle(SIGCONT, on_redraw_signal);
}

bool enter_raw_mode(int fd)
{
    // Saving again while raw would replace the original settings with the raw ones.
    if (raw_fd >= 0) return true;
    struct termios settings;
    if (tcgetattr(fd, &settings) != 0) return false;
    saved_settings = settings;
    // ISIG stays as it was, so Ctrl+C and Ctrl+Z can still arrive as signals.
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Enter then arrives as a carriage return, and Ctrl+S and Ctrl+Q as ordinary keys.
    settings.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    raw_settings = settings;
    // Set before the mode changes, so a signal just after the change already finds settings to
    // restore; a failure takes it back.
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

void set_screen_sequences(std::string_view enter, std::string_view leave)
{
    set_sequence(enter_sequence, enter);
    set_sequence(leave_sequence, leave);
}

// Handlers then write nothing to the screen, but still restore the settings while raw_fd is set.
void clear_screen_sequences()
{
    leave_sequence.length = 0;
    enter_sequence.length = 0;
}

unsigned screen_retaken() { return static_cast<unsigned>(retaken); }

// Reading clears the request, so several signals between two calls lead to one redraw.
bool take_redraw()
{
    if (!redraw) return false;
    redraw = 0;
    return true;
}

bool can_draw()
{
    const char* name = std::getenv("TERM");
    return name && *name && std::strcmp(name, "dumb") != 0;
}

} // namespace pc::terminal
