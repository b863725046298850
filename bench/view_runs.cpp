// A process that draws views of 64 x 128 points on an in-memory machine, so
// that the program's phases and the plain ones can be timed side by side as
// whole processes: view_runs fast[:TIER]|plain [VIEWS [PHASE [SHAPE]]],
// where TIER (sse2, avx2 or avx512) is the widest tier of lanes the fast
// phases may take, so that a processor with AVX-512 also times the way an
// AVX2-only one draws; PHASE is all (the default), evaluate, perspective,
// sort or draw, and SHAPE one of bench_shapes (64x128 by default).  A phase
// alone is run on a grid that the program's phases prepared once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <vector>

#include "bench/bench_view.h"
#include "pc/machine.h"
#include "plot3d/lanes.h"
#include "plot3d/plain/plain_view.h"
#include "plot3d/plot_state.h"

namespace {

struct Phases {
    void (*evaluate)();
    void (*perspective)();
    void (*sort)();
    void (*draw)();
};

constexpr Phases fast{evaluate_grid, adjust_perspective, sort_by_distance, draw_facets};
constexpr Phases plain{plain_evaluate_grid, plain_adjust_perspective, plain_sort_by_distance, plain_draw_facets};

} // namespace

int main(int argc, char** argv)
{
    const std::string_view way = argc > 1 ? argv[1] : "";
    const bool known_way = way == "plain" || way == "fast" || way == "fast:sse2" || way == "fast:avx2" || way == "fast:avx512";
    if (!known_way) {
        std::fprintf(stderr, "usage: view_runs fast[:sse2|:avx2|:avx512]|plain [VIEWS [all|evaluate|perspective|sort|draw [SHAPE]]]\n");
        return 2;
    }
    const Phases& phases = way == "plain" ? plain : fast;
    if (way == "fast:sse2") lane_tier_limit = LaneTier::sse2;
    if (way == "fast:avx2") lane_tier_limit = LaneTier::avx2;
    const int views = argc > 2 ? std::atoi(argv[2]) : 300;
    const std::string_view phase = argc > 3 ? argv[3] : "all";
    const std::string_view shape = argc > 4 ? argv[4] : "64x128";
    const PlotSetup* setup = nullptr;
    for (const BenchShape& known : bench_shapes)
        if (shape == known.name) setup = &known.setup;
    if (setup == nullptr) {
        std::fprintf(stderr, "view_runs: no shape %.*s\n", static_cast<int>(shape.size()), shape.data());
        return 2;
    }

    std::FILE* output = std::fopen("/dev/null", "w");
    pc::Machine machine{pc::Console(::open("/dev/null", O_RDONLY), output, "plot3d"), pc::make_null_display()};
    pc::set_machine(&machine);
    BenchGrid grid;
    set_up_bench_view(grid, *setup);
    auto& [depth, sort_key, horiz, vert, sort_i, sort_j] = grid;

    // One view the program's way leaves what each phase alone starts from.
    evaluate_grid();
    const ViewExtents evaluated = view_extents;
    const std::vector<double> depth0 = depth, horiz0 = horiz, vert0 = vert;
    adjust_perspective();
    const std::vector<double> key0 = sort_key;
    const std::vector<std::int16_t> i0 = sort_i, j0 = sort_j;
    sort_by_distance();
    set_up_display();

    unsigned checksum = 0;
    for (int view = 0; view < views; ++view) {
        if (phase == "all") {
            view_angles.rotation_deg = 30.0 + view % 36 * 10.0;
            phases.evaluate();
            phases.perspective();
            phases.sort();
            set_up_display();
            phases.draw();
        } else if (phase == "evaluate") {
            phases.evaluate();
        } else if (phase == "perspective") {
            depth = depth0, horiz = horiz0, vert = vert0;
            view_extents = evaluated;
            phases.perspective();
        } else if (phase == "sort") {
            sort_key = key0, sort_i = i0, sort_j = j0;
            phases.sort();
        } else if (phase == "draw") {
            set_up_display();
            phases.draw();
        } else {
            std::fprintf(stderr, "view_runs: no phase %.*s\n", static_cast<int>(phase.size()), phase.data());
            return 2;
        }
        checksum = checksum * 31 + machine.screen().pixel(160, 100) + static_cast<unsigned>(sort_i[view % grid_points()]);
    }
    std::printf("%u\n", checksum);
    return 0;
}
