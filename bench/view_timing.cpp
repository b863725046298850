// One view of 64 x 128 points (evaluate, perspective, sort, fit, draw),
// timed by a plain clock so that the same source runs natively and in the
// browser; bench/web_view runs both and prints them side by side.
// Prints "view_us MEDIAN" over rounds of several views each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_view.h"
#include "pc/machine.h"
#include "plot3d/plot_state.h"

namespace {

constexpr int rounds = 15;
constexpr int views_per_round = 20;

void one_view()
{
    evaluate_grid();
    adjust_perspective();
    sort_by_distance();
    set_up_display();
    draw_facets();
}

} // namespace

int main()
{
    std::FILE* output = std::fopen("/dev/null", "w");
    pc::Machine machine{pc::Console(0, output ? output : stdout, "plot3d"), pc::make_null_display()};
    pc::set_machine(&machine);
    BenchGrid grid;
    set_up_bench_view(grid);

    one_view(); // warm-up
    // A browser's clock is coarse (a tenth of a millisecond), so each
    // round times several views together.
    std::vector<double> per_view;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int view = 0; view < views_per_round; ++view) one_view();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        per_view.push_back(spent.count() / views_per_round);
    }
    std::sort(per_view.begin(), per_view.end());
    const auto& pixels = machine.screen().pixels();
    const bool drawn = std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; });
    std::printf("view_us %.1f%s\n", per_view[per_view.size() / 2], drawn ? "" : " (nothing drawn)");
    std::fflush(stdout);
    pc::set_machine(nullptr);
    return drawn ? 0 : 1;
}
