// What a window costs, on a private X server: the installer's CPU time
// while it waits on its first screen, and how long present() takes from a
// drawn screen to a frame handed to the desktop.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "pc/screen.h"
#include "pc/window/tests/x_server.h"
#include "pc/window/window_display.h"

#include "bench/cpu_time.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::window::testing;
using Clock = std::chrono::steady_clock;

// Runs the installer as a child process on the private server, waits until it is up, then reads
// its CPU time on both sides of a sleep of the given seconds. The ratio is printed as a share of
// one core: 0.05 s of CPU in 5.00 s gives 1.000 %. Returns false, with a message, if the process
// doesn't start or isn't ready in time.
bool idle_installer(const XServer& server, const fs::path& work, double seconds)
{
    fs::create_directories(work / "target");
    Process::Setup setup;
    setup.command = {DISK_DIR "/install", "--display=window", "--target=" + (work / "target").string(),
                     "--trace=" + (work / "trace").string()};
    setup.environment = server.environment();
    std::string error;
    auto installer = Process::start(setup, error);
    if (!installer) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return false;
    }
    const Desktop desktop(server);
    const auto window = desktop.find_window("install", true, std::chrono::seconds(15));
    // Ready means both a window and a trace showing that the installer has opened its disk image.
    // Without a window the && skips the second wait of up to 15 s, and it also guarantees that
    // window holds a value when it is dereferenced below.
    const bool ready = window && wait_until(
                                     [&] {
                                         return read_file(work / "trace").find("open A:INST1.IMG") !=
                                                std::string::npos;
                                     },
                                     std::chrono::seconds(15));
    if (!ready) {
        std::fprintf(stderr, "window_bench: the installer's window did not come up\n");
        return false;
    }
    // Let the first screen settle before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = cpu_seconds(installer->pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = cpu_seconds(installer->pid()) - before;
    // The real elapsed time is the divisor, because sleep_for may sleep longer than asked.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("installer idle on its first screen: %.4f s CPU in %.2f s = %.3f %% of a core\n", used, elapsed,
                100 * used / elapsed);
    desktop.request_close(*window);
    installer->wait(std::chrono::seconds(10));
    return true;
}

// Figures in the unit of the samples, here microseconds.
struct Spread {
    double median, p90, worst;
};
// Takes its own copy to sort, so the caller's samples keep their order. There must be at least one
// sample.
Spread spread(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // The index is cut to a whole number, with no interpolation: for 300 samples the median is at
    // 149 (from 149.5) and the 90% figure at 269 (from 269.1).
    auto at = [&](double fraction) { return samples[static_cast<std::size_t>(fraction * (samples.size() - 1))]; };
    return {at(0.5), at(0.9), samples.back()};
}

void report(const char* what, const std::vector<double>& microseconds)
{
    const Spread s = spread(microseconds);
    std::printf("  %-34s median %7.0f us, 90%% %7.0f us, worst %7.0f us\n", what, s.median, s.p90, s.worst);
}

// Here the window belongs to this process, so the server's environment has to be set before the
// display is opened and SDL picks its video driver.
bool present_latency(const XServer& server)
{
    for (const auto& [name, value] : server.environment()) setenv(name.c_str(), value.c_str(), 1);
    std::string why_not;
    auto display = pc::open_window_display("window_bench", false, why_not);
    if (!display) {
        std::fprintf(stderr, "window_bench: %s\n", why_not.c_str());
        return false;
    }
    display->enter_graphics();
    SDL_RendererInfo info{};
    // SDL numbers windows from 1, so this is the first one made. If it has no renderer to ask,
    // only the heading is lost.
    if (SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1)); renderer && SDL_GetRendererInfo(renderer, &info) == 0)
        std::printf("present() with SDL's %s renderer, video driver %s\n", info.name, SDL_GetCurrentVideoDriver());

    const Desktop desktop(server);
    const auto window = desktop.find_window("window_bench", true, std::chrono::seconds(15));
    pc::Screen screen;
    constexpr int rounds = 300;
    for (const auto& [width, height] : {std::pair{640, 480}, {1280, 960}}) {
        // The first size asks for no resize and measures the window as it opened.
        if (window && !(width == 640 && height == 480)) desktop.resize(*window, width, height);
        display->keep_alive(screen, std::nullopt); // takes the resize
        std::vector<double> drawn, pointer_only;
        for (int i = 0; i < rounds; ++i) {
            // A whole new picture, as after a screen image is loaded.
            std::fill_n(screen.memory(), pc::screen_bytes, static_cast<std::uint8_t>(i));
            // Marked before the clock starts, so only present() is timed. The fill byte wraps
            // after 255, but successive pictures still differ.
            screen.mark_changed();
            auto start = Clock::now();
            display->present(screen, pc::MouseState{i % 320, i % 200, 0});
            drawn.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            // Only the pointer moved.
            start = Clock::now();
            // Same picture, with the pointer one pixel further right.
            display->present(screen, pc::MouseState{(i + 1) % 320, i % 200, 0});
            pointer_only.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::printf("window %d x %d, %d presents each:\n", width, height, rounds);
        report("new screen to frame", drawn);
        report("pointer moved only", pointer_only);
    }
    display->leave_graphics();
    return true;
}

} // namespace

int main()
{
    const fs::path work = fs::temp_directory_path() / ("window-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::string error;
    auto server = XServer::start(work, error);
    if (!server) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("Xvfb on %s\n", server->display().c_str());
    // A failed installer run skips the latency part and makes the exit code 1.
    const bool ok = idle_installer(*server, work, 5.0) && present_latency(*server);
    // The server was started on the work directory, so it goes before the directory does.
    server.reset();
    fs::remove_all(work);
    return ok ? 0 : 1;
}
