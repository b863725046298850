// One view of 64 x 128 points on an in-memory machine with no display: the
// whole view as the main loop runs it, then each phase alone; each both as
// the program does it and as the plain phases (plot3d/plain) do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/bench_view.h"
#include "pc/machine.h"
#include "plot3d/plain/plain_view.h"
#include "plot3d/plot_state.h"

namespace {

// The machine and the grid's storage, made once for every benchmark here.
// The console reads and writes /dev/null; no phase of a view touches it
// beyond a flush on entering graphics.
struct ViewBench {
    int input_fd = ::open("/dev/null", O_RDONLY);
    std::FILE* output = std::fopen("/dev/null", "w");
    pc::Machine machine{pc::Console(input_fd, output, "plot3d"), pc::make_null_display()};

    BenchGrid grid;

    ViewBench() { pc::set_machine(&machine); }
};

// Program state as the dialogue leaves it for x and y in -1..1, 64 x 128
// divisions, rotation 30 and tilt 45.
ViewBench& set_up_view()
{
    static ViewBench bench;
    pc::set_machine(&bench.machine);
    set_up_bench_view(bench.grid);
    return bench;
}

bool screen_is_blank(pc::Machine& machine)
{
    const auto& pixels = machine.screen().pixels();
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; });
}

// Everything a view does between the dialogue's angles and the wait for a
// key.
template <void (*evaluate)(), void (*perspective)(), void (*sort)(), void (*draw)()>
void BM_WholeView(benchmark::State& state)
{
    ViewBench& bench = set_up_view();
    for (auto _ : state) {
        evaluate();
        perspective();
        sort();
        set_up_display();
        draw();
        benchmark::ClobberMemory();
    }
    if (screen_is_blank(bench.machine)) state.SkipWithError("the view drew nothing");
    state.SetItemsProcessed(state.iterations() * bench_points);
}
BENCHMARK(BM_WholeView<evaluate_grid, adjust_perspective, sort_by_distance, draw_facets>)
    ->Name("BM_WholeView")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeView<plain_evaluate_grid, plain_adjust_perspective, plain_sort_by_distance, plain_draw_facets>)
    ->Name("BM_PlainWholeView")
    ->Unit(benchmark::kMicrosecond);

template <void (*evaluate)()>
void BM_EvaluateGrid(benchmark::State& state)
{
    set_up_view();
    for (auto _ : state) {
        evaluate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bench_points);
}
BENCHMARK(BM_EvaluateGrid<evaluate_grid>)->Name("BM_EvaluateGrid")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateGrid<plain_evaluate_grid>)->Name("BM_PlainEvaluateGrid")->Unit(benchmark::kMicrosecond);

// The projection rewrites the grid in place, so each run starts again from
// the evaluated grid; restoring it is left out of the timing.
template <void (*perspective)()>
void BM_AdjustPerspective(benchmark::State& state)
{
    ViewBench& bench = set_up_view();
    evaluate_grid();
    const std::vector<double> depth = bench.grid.depth, horiz = bench.grid.horiz, vert = bench.grid.vert;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(depth.begin(), depth.end(), bench.grid.depth.begin());
        std::copy(horiz.begin(), horiz.end(), bench.grid.horiz.begin());
        std::copy(vert.begin(), vert.end(), bench.grid.vert.begin());
        state.ResumeTiming();
        perspective();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bench_points);
}
BENCHMARK(BM_AdjustPerspective<adjust_perspective>)->Name("BM_AdjustPerspective")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdjustPerspective<plain_adjust_perspective>)
    ->Name("BM_PlainAdjustPerspective")
    ->Unit(benchmark::kMicrosecond);

// Each run sorts the keys in the order the projection leaves them.
template <void (*sort)()>
void BM_SortByDistance(benchmark::State& state)
{
    ViewBench& bench = set_up_view();
    evaluate_grid();
    adjust_perspective();
    const std::vector<double> sort_key = bench.grid.sort_key;
    const std::vector<std::int16_t> sort_i = bench.grid.sort_i, sort_j = bench.grid.sort_j;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(sort_key.begin(), sort_key.end(), bench.grid.sort_key.begin());
        std::copy(sort_i.begin(), sort_i.end(), bench.grid.sort_i.begin());
        std::copy(sort_j.begin(), sort_j.end(), bench.grid.sort_j.begin());
        state.ResumeTiming();
        sort();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bench_points);
}
BENCHMARK(BM_SortByDistance<sort_by_distance>)->Name("BM_SortByDistance")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByDistance<plain_sort_by_distance>)->Name("BM_PlainSortByDistance")->Unit(benchmark::kMicrosecond);

// Mode switch, grey ramp and screen fit, then every facet shaded, filled
// and outlined; the grid is only read, so one sorted grid serves every run.
template <void (*draw)()>
void BM_FitAndDraw(benchmark::State& state)
{
    ViewBench& bench = set_up_view();
    evaluate_grid();
    adjust_perspective();
    sort_by_distance();
    for (auto _ : state) {
        set_up_display();
        draw();
        benchmark::ClobberMemory();
    }
    if (screen_is_blank(bench.machine)) state.SkipWithError("the view drew nothing");
    state.SetItemsProcessed(state.iterations() * bench_points);
}
BENCHMARK(BM_FitAndDraw<draw_facets>)->Name("BM_FitAndDraw")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitAndDraw<plain_draw_facets>)->Name("BM_PlainFitAndDraw")->Unit(benchmark::kMicrosecond);

} // namespace
