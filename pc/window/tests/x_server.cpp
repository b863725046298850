/*
 * Starts programs as child processes and drives a desktop on a private Xvfb display, so that tests
 * can press keys, click and compare pictures. Process forks and reaps a child, and run_command
 * builds on it to collect what a short-lived program prints. XServer keeps one Xvfb process and
 * hands out the environment that points other programs at its display. Desktop passes its
 * environment to xdotool for each action, or talks to Xlib directly to ask a window to close.
 * Screenshots and PNG files both end up as an Image with 0xRRGGBB pixels, so the two can be
 * compared directly.
 */
#include "x_server.h"

#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/present/box.h"

// Last: Xlib's macros (KeyPress, Status, None) would clash with the names above.
#include <X11/Xlib.h>

extern char** environ;

namespace pc::window::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The map keeps one entry per name, so an added variable replaces the inherited one instead of
// appearing twice.
std::vector<std::string> merged_environment(const Environment& added)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Only the first equals sign splits, so "A=b=c" gives the name A and the value b=c.
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : added) variables[name] = value;
    std::vector<std::string> lines;
    for (const auto& [name, value] : variables) lines.push_back(name + "=" + value);
    return lines;
}

// The result points into the strings of words, so words must outlive it and stay unchanged. The
// closing null is the end mark that execve looks for.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (auto& word : words) result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void become(const Process::Setup& setup, int input, char** argv, char** envp, pid_t parent)
{
    // The kernel kills the child when the thread that forked it ends, so a crashed test leaves no
    // program behind. The setting does nothing for a parent that is already gone, hence the
    // getppid check after it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int in = input >= 0 ? input : open("/dev/null", O_RDONLY);
    const int out = open(setup.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(setup.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // These come after the three standard streams, so an entry for 1 takes the place of out_file.
    // run_command relies on this to catch output.
    for (const auto& [ours, theirs] : setup.descriptors) {
        // dup2 does nothing when both numbers are equal and would leave close-on-exec set, so the
        // flag is cleared by hand. A real dup2 gives a copy without the flag.
        if (ours == theirs) fcntl(ours, F_SETFD, 0);
        else dup2(ours, theirs);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

// Folds both ways of ending into one number, as shells do: exit code 3 gives 3, and death by
// SIGKILL (9) gives 137.
int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

} // namespace

// Returns null and sets error only when the pipe or the fork fails. A failure in the child, such
// as a missing program, shows up later as exit status 127. The ignored SIGPIPE holds for the whole
// test process and is inherited by the started program.
std::unique_ptr<Process> Process::start(const Setup& setup, std::string& error)
{
    // A program that has ended must not end the test that writes to it.
    std::signal(SIGPIPE, SIG_IGN);
    // The argument and environment lists are built before the fork, because allocating memory in
    // the child could hang on a lock that another thread held. The child works on its own copy of
    // them.
    std::vector<std::string> words = setup.command;
    std::vector<std::string> variables = merged_environment(setup.environment);
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(variables);
    int input[2] = {-1, -1};
    // Close-on-exec keeps the write end out of the started program. If the program held a copy, it
    // would never see the end of its own input.
    if (setup.input_pipe && pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) become(setup, input[0], argv.data(), envp.data(), parent);
    // Only the child reads. With this end closed here, a write after the program has ended fails
    // instead of filling the pipe.
    if (input[0] >= 0) close(input[0]);
    return std::unique_ptr<Process>(new Process(pid, input[1]));
}

Process::~Process()
{
    close_input();
    stop();
}

// A pipe may take only part of the text, so the loop drops what was written and goes on with the
// rest. False means that the write failed, for instance because the program has ended; part of the
// text may have been delivered by then.
bool Process::write_input(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = ::write(input_, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

void Process::close_input()
{
    if (input_ >= 0) close(input_);
    // The -1 makes a second call harmless, which matters because the destructor calls this again.
    input_ = -1;
}

std::optional<int> Process::wait(milliseconds limit)
{
    wait_until(
        [this] {
            // A child can be reaped only once, so the status is kept and later calls answer from
            // it.
            if (status_) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = exit_status(status);
            return status_.has_value();
        },
        limit);
    return status_;
}

void Process::stop()
{
    // A reaped process id may already belong to another program, so no signal is sent once the
    // status is known.
    if (status_) return;
    kill(pid_, SIGTERM);
    // The program has two seconds to end on SIGTERM. SIGKILL can't be caught, so the wait after it
    // has no limit.
    if (wait(milliseconds(2000))) return;
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = exit_status(status);
}

// Output is read before the exit status is asked for, because a program that prints more than the
// pipe holds would block and never end. The limit covers both steps together. A program still
// running at the end is stopped when process goes out of scope, and ran.status then keeps its
// initial value.
Ran run_command(const std::vector<std::string>& command, const Environment& environment, milliseconds limit)
{
    Ran ran;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return ran;
    std::string error;
    Process::Setup setup;
    setup.command = command;
    setup.environment = environment;
    setup.descriptors = {{output[1], 1}};
    auto process = Process::start(setup, error);
    // The read below reports the end of output only when every copy of the write end is closed,
    // this one included.
    close(output[1]);
    if (!process) {
        close(output[0]);
        return ran;
    }
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd request{output[0], POLLIN, 0};
        // A timeout or an interrupting signal leads back to the top, where the time left is worked
        // out again.
        if (poll(&request, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[65536];
        const ssize_t got = read(output[0], chunk, sizeof chunk);
        if (got <= 0) break;
        ran.out.append(chunk, static_cast<std::size_t>(got));
    }
    close(output[0]);
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (auto status = process->wait(std::max(left, milliseconds(0)))) ran.status = *status;
    return ran;
}

std::unique_ptr<XServer> XServer::start(const std::filesystem::path& work, std::string& error)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    // Xvfb picks a free display and writes its number to descriptor 3 once
    // it takes connections.
    Process::Setup setup;
    // With -noreset the server keeps its state when its last client leaves. That happens often
    // here, as each xdotool call connects and disconnects.
    setup.command = {XVFB, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    setup.err_file = work / "xvfb.log";
    setup.descriptors = {{ready[1], 3}};
    auto process = Process::start(setup, error);
    close(ready[1]);
    if (!process) {
        close(ready[0]);
        return nullptr;
    }
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // The number can arrive in pieces, so only the newline shows that it is complete: "99" and a
    // newline become display ":99". If Xvfb ends early, the read returns 0 and the loop stops
    // before the deadline.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        pollfd request{ready[0], POLLIN, 0};
        if (left <= 0 || poll(&request, 1, static_cast<int>(left)) <= 0) break;
        char chunk[16];
        const ssize_t got = read(ready[0], chunk, sizeof chunk);
        if (got <= 0) break;
        number.append(chunk, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not start: " + read_file(work / "xvfb.log");
        return nullptr;
    }
    number.erase(number.find('\n'));
    return std::unique_ptr<XServer>(new XServer(std::move(process), ":" + number));
}

Environment XServer::environment() const
{
    return {{"DISPLAY", display_}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
}

std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Desktop::xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command{XDOTOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command, environment_, milliseconds(10000)).status == 0;
}

// With --sync xdotool waits until a window matches, and limit bounds that wait by stopping it. The
// title is used as a regular expression, with anchors so that "Game" does not match "Game 2". Of
// several matches, the first id printed is returned.
std::optional<std::string> Desktop::find_window(const std::string& title, bool only_visible, milliseconds limit) const
{
    std::vector<std::string> command{XDOTOOL, "search", "--sync"};
    if (only_visible) command.push_back("--onlyvisible");
    command.insert(command.end(), {"--name", "^" + title + "$"});
    const Ran ran = run_command(command, environment_, limit);
    if (ran.status != 0 || ran.out.empty()) return std::nullopt;
    return ran.out.substr(0, ran.out.find('\n'));
}

// Without --sync this tells what is on the screen now and does not wait for a window to appear.
bool Desktop::has_visible_window(const std::string& title) const
{
    const Ran ran =
        run_command({XDOTOOL, "search", "--onlyvisible", "--name", "^" + title + "$"}, environment_, milliseconds(10000));
    return ran.status == 0 && !ran.out.empty();
}

std::optional<Desktop::Size> Desktop::window_size(const std::string& window) const
{
    const Ran ran = run_command({XDOTOOL, "getwindowgeometry", "--shell", window}, environment_, milliseconds(10000));
    if (ran.status != 0) return std::nullopt;
    Size size;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        // The output has one NAME=value pair per line, and rfind with position 0 tests only the
        // start of a line. "WIDTH=640" gives 640.
        if (line.rfind("WIDTH=", 0) == 0) size.width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) size.height = std::stoi(line.substr(7));
    }
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    return size;
}

bool Desktop::resize(const std::string& window, int width, int height) const
{
    return xdotool({"windowsize", "--sync", window, std::to_string(width), std::to_string(height)});
}

bool Desktop::focus(const std::string& window) const { return xdotool({"windowfocus", "--sync", window}); }

namespace {

// The centre of screen pixel (x, y) as the picture is laid out in a window.
std::pair<int, int> window_point(const Desktop::Size& size, int x, int y)
{
    const present::OutputPoint point = present::output_pixel_of(present::fit_picture(size.width, size.height), x, y);
    return {point.x, point.y};
}

} // namespace

bool Desktop::move_to_screen_pixel(const std::string& window, int x, int y) const
{
    // The size is asked for each time, so the point is right even after the window was resized.
    const auto size = window_size(window);
    if (!size) return false;
    const auto [window_x, window_y] = window_point(*size, x, y);
    return xdotool({"mousemove", "--window", window, std::to_string(window_x), std::to_string(window_y)});
}

bool Desktop::click_screen_pixel(const std::string& window, int x, int y) const
{
    const auto size = window_size(window);
    if (!size) return false;
    const auto [window_x, window_y] = window_point(*size, x, y);
    // Moving and clicking go into one xdotool command, which carries them out in order.
    return xdotool({"mousemove", "--window", window, std::to_string(window_x), std::to_string(window_y), "click", "1"});
}

// Without a window argument the keys go to whichever window has the focus, so focus must come
// first.
bool Desktop::keys(const std::vector<std::string>& names) const
{
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return xdotool(arguments);
}

// With --window xdotool sends the events straight to that window, whatever has the focus. Such
// events carry X's mark for sent events, which a program may choose to ignore.
bool Desktop::keys_to_window(const std::string& window, const std::vector<std::string>& names) const
{
    std::vector<std::string> arguments{"key", "--window", window};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return xdotool(arguments);
}

// The "--" ends the options, so text that starts with a dash is typed and not read as an option.
bool Desktop::type(const std::string& text) const { return xdotool({"type", "--", text}); }

// Sends the message a window manager sends when the user clicks the close button, so the program
// can shut down by itself. True means that the message was sent, not that the window has closed.
// The window id must be a decimal number, or std::stoul throws.
bool Desktop::request_close(const std::string& window) const
{
    std::string display;
    for (const auto& [name, value] : environment_)
        if (name == "DISPLAY") display = value;
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(window));
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XSync(x, False);
    XCloseDisplay(x);
    return sent != 0;
}

std::optional<Image> screenshot(const Desktop& desktop, const std::string& window, std::string& error)
{
    const Ran ran = run_command({XWD, "-id", window, "-silent"}, desktop.environment(), milliseconds(10000));
    if (ran.status != 0) {
        error = "xwd failed";
        return std::nullopt;
    }
    return parse_xwd(ran.out, error);
}

namespace {

// The caller must make sure that four bytes exist at this position. The cast to unsigned char
// keeps bytes from 0x80 up from turning negative and spoiling the higher bits. Bytes 00 00 01 02
// give 258.
std::uint32_t big_endian(const std::string& data, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Tells how far to shift a masked colour down: 0xff00 gives 8. The test for zero ends the loop for
// an empty mask, which gives 0.
int lowest_bit(std::uint32_t mask)
{
    int bit = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++bit;
    }
    return bit;
}

} // namespace

std::optional<Image> parse_xwd(const std::string& data, std::string& error)
{
    // The header: 25 big-endian 32-bit fields, then the window's name.
    enum Field {
        // The order is the order in the file, since each name serves as an index into header. The
        // last name, fields, is 20, the number of fields read; the rest of the header is not
        // needed.
        header_size, file_version, pixmap_format, pixmap_depth, pixmap_width, pixmap_height, xoffset, byte_order,
        bitmap_unit, bitmap_bit_order, bitmap_pad, bits_per_pixel, bytes_per_line, visual_class, red_mask,
        green_mask, blue_mask, bits_per_rgb, colormap_entries, ncolors, fields
    };
    if (data.size() < 100) {
        error = "too short for an XWD header";
        return std::nullopt;
    }
    std::uint32_t header[fields];
    for (int i = 0; i < fields; ++i) header[i] = big_endian(data, static_cast<std::size_t>(4 * i));
    if (header[file_version] != 7 || header[pixmap_format] != 2) {
        error = "not a version 7 ZPixmap";
        return std::nullopt;
    }
    const std::uint32_t bytes = header[bits_per_pixel] / 8;
    if (bytes != 3 && bytes != 4) {
        error = "not 24 or 32 bits a pixel";
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(header[pixmap_width]);
    image.height = static_cast<int>(header[pixmap_height]);
    // header_size already includes the window's name, and each colour map entry takes 12 bytes. A
    // header of 107 bytes with 256 entries puts the first pixel at 107 + 3072 = 3179.
    const std::size_t start = header[header_size] + 12 * static_cast<std::size_t>(header[ncolors]);
    // Rows can end in padding, so the step from row to row comes from the header and not from the
    // width. Three pixels of 3 bytes, padded to 32 bits, take 12 bytes and not 9.
    const std::size_t line = header[bytes_per_line];
    if (data.size() < start + line * static_cast<std::size_t>(image.height)) {
        error = "pixels cut short";
        return std::nullopt;
    }
    const std::uint32_t masks[3] = {header[red_mask], header[green_mask], header[blue_mask]};
    const bool msb_first = header[byte_order] == 1;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * bytes;
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < bytes; ++i) {
                const std::uint32_t byte = static_cast<unsigned char>(data[at + i]);
                // Puts the bytes together in the order the header names. With the low byte first,
                // 33 22 11 00 becomes 0x00112233.
                value |= msb_first ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
            }
            std::uint32_t rgb = 0;
            // Takes red, green and blue in turn, moves each down to bit 0 and appends it. For
            // 0x112233 and the mask 0xff00, the green part is 0x2200 >> 8 = 0x22.
            for (const std::uint32_t mask : masks) rgb = rgb << 8 | ((value & mask) >> lowest_bit(mask) & 0xff);
            image.pixels[static_cast<std::size_t>(y * image.width + x)] = rgb;
        }
    return image;
}

// Uses libpng's simplified reader, which has a fixed order: set the version, read the header,
// choose the output format, then read the pixels.
std::optional<Image> read_png(const std::filesystem::path& file, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) {
        error = png.message;
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    // The size depends on both the format and the dimensions from the header, so it can be worked
    // out only at this point.
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    // A row stride of 0 asks for rows without padding, which is why the loop below can treat the
    // buffer as one run of 3-byte pixels.
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    // Packs the pixels as parse_xwd does: bytes 0x11, 0x22, 0x33 become 0x112233.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return image;
}

} // namespace pc::window::testing
