// The terminal picture at 160 x 50 cells (of 8 x 16 pixels: three times
// 320 x 240 with a pixel protocol) for each way of drawing: the bytes sent
// and the time to make them, for a whole plotter view and for the pointer
// moving one cell.  A plain main(): it prints its own table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_view.h"
#include "pc/machine.h"
#include "pc/terminal/picture.h"
#include "plot3d/plot_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 15;

// A view of 64 x 128 points, rotation 30 and tilt 45, as the plotter draws it.
void draw_view(pc::Machine& machine)
{
    static BenchGrid grid;
    pc::set_machine(&machine);
    set_up_bench_view(grid);
    evaluate_grid();
    adjust_perspective();
    sort_by_distance();
    set_up_display();
    draw_facets();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    std::size_t bytes = 0;
    double ms = 0;
};

// The whole picture, as after a resize; then the pointer stepping one cell.
void measure(const pc::terminal::Capabilities& capabilities, const pc::Screen& screen, Figures& whole, Figures& step)
{
    const pc::terminal::TerminalSize size{160, 50, 1280, 800};
    pc::terminal::Picture picture(capabilities);
    std::vector<double> whole_ms, step_ms;
    for (int round = 0; round < rounds; ++round) {
        picture.forget();
        auto start = Clock::now();
        whole.bytes = picture.update(screen, pc::MouseState{100, 100, 0}, size).size();
        whole_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        step.bytes = picture.update(screen, pc::MouseState{110, 100, 0}, size).size();
        step_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    whole.ms = median(whole_ms);
    step.ms = median(step_ms);
}

} // namespace

int main()
{
    const int input_fd = ::open("/dev/null", O_RDONLY);
    std::FILE* output = std::fopen("/dev/null", "w");
    pc::Machine machine(pc::Console(input_fd, output, "plot3d"), pc::make_null_display());
    draw_view(machine);

    using pc::terminal::ColourDepth;
    using pc::terminal::Protocol;
    const struct {
        const char* name;
        Protocol protocol;
        ColourDepth depth;
    } ways[] = {
        {"kitty", Protocol::kitty, ColourDepth::truecolour},
        {"sixel", Protocol::sixel, ColourDepth::truecolour},
        {"iTerm2", Protocol::iterm, ColourDepth::truecolour},
        {"symbols, 24-bit", Protocol::symbols, ColourDepth::truecolour},
        {"symbols, 256 colours", Protocol::symbols, ColourDepth::palette256},
    };
    std::printf("| terminal picture, 160 x 50 cells | whole view: bytes | ms | pointer moved a cell: bytes | ms |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const auto& way : ways) {
        pc::terminal::Capabilities capabilities;
        capabilities.protocol = way.protocol;
        capabilities.depth = way.depth;
        Figures whole, step;
        measure(capabilities, machine.screen(), whole, step);
        std::printf("| %s | %zu | %.1f | %zu | %.2f |\n", way.name, whole.bytes, whole.ms, step.bytes, step.ms);
    }
    pc::set_machine(nullptr);
    return 0;
}
