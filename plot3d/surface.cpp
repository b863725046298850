// The surface and the first phase of a view: sampling it on the grid and
// turning every point into view coordinates.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "plot3d/lanes.h"
#include "plot3d/plain/plain_view.h"
#include "plot3d/plot_state.h"
#include "plot3d/surface.h"

namespace {

// The surface at a point whose x^2 + y^2 is r2: a function of r2's bits.
double surface_z_at(double r2)
{
    const double c = std::cos(7.0 * std::sqrt(r2));
    return c * c / (30.0 * r2 + 1.0) * 2.0;
}

} // namespace

double surface_z(double x, double y) { return surface_z_at(y * y + x * x); }

namespace {

struct ViewTurn {
    double cos_tilt, sin_tilt, cos_rot, sin_rot;
};

struct ViewPoint {
    double depth, horiz, vert;
};

// Rotation about z, then the tilt about the rotated y (the horiz axis).
ViewPoint to_view(const ViewTurn& turn, double x, double y, double z)
{
    const double rotated_x = x * turn.cos_rot + y * turn.sin_rot;
    ViewPoint point;
    point.horiz = y * turn.cos_rot - x * turn.sin_rot;
    point.depth = rotated_x * turn.cos_tilt + z * turn.sin_tilt;
    point.vert = z * turn.cos_tilt - rotated_x * turn.sin_tilt;
    return point;
}

void widen_extents(const ViewPoint& point)
{
    if (point.depth > view_extents.depth_max) view_extents.depth_max = point.depth;
    if (point.horiz < view_extents.horiz_min) view_extents.horiz_min = point.horiz;
    if (point.horiz > view_extents.horiz_max) view_extents.horiz_max = point.horiz;
    if (point.vert < view_extents.vert_min) view_extents.vert_min = point.vert;
    if (point.vert > view_extents.vert_max) view_extents.vert_max = point.vert;
}

} // namespace

namespace {

inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The most points the dialogue lets a grid have, and the passes' scratch.
constexpr int pass_capacity = 8192;
double column_x[pass_capacity];
double row_y[pass_capacity];
double y_squared[pass_capacity];
int row_twin[pass_capacity];
int column_twin[pass_capacity];
int distinct_column[pass_capacity];
int repeated_column[pass_capacity];

// ---------------------------------------------------------------------------
// A table of 64-bit keys, each with the place of the first value that had
// it: open addressing over a power of two of slots, at least 5/4 of the
// lookups so that one is always free.  A slot is in use only when it
// carries the stamp of the current use, so a new use starts with every slot
// free without clearing any.

struct KeySlot {
    std::uint64_t key;
    std::uint32_t stamp;
    std::int32_t place;
};
KeySlot key_slots[2 * pass_capacity];
std::uint32_t last_stamp;

struct KeyTable {
    int shift;
    std::uint32_t mask;
    std::uint32_t stamp;
};

KeyTable start_table(std::int64_t lookups)
{
    KeyTable table{64 - 4, 0, 0};
    while ((std::int64_t{1} << (64 - table.shift)) * 4 < lookups * 5) --table.shift;
    table.mask = (std::uint32_t{1} << (64 - table.shift)) - 1;
    if (++last_stamp == 0) {
        std::memset(key_slots, 0, sizeof key_slots);
        last_stamp = 1;
    }
    table.stamp = last_stamp;
    return table;
}

// The place of the first value with this key, which is `place` when the
// key is new.  Whether it is new follows no pattern a branch could guess,
// so the slot is written either way.
inline int first_place(const KeyTable& table, std::uint64_t key, int place)
{
    std::uint32_t slot = static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15u) >> table.shift);
    while (key_slots[slot].stamp == table.stamp && key_slots[slot].key != key) slot = (slot + 1) & table.mask;
    KeySlot& entry = key_slots[slot];
    const int first = entry.stamp == table.stamp ? entry.place : place;
    entry = {key, table.stamp, first};
    return first;
}

// twin[i]: the first index whose square has the same bits as values[i]'s
// (i itself when none before it has).  A range symmetric about 0 has its
// squares in pairs, as -1..1 in steps of a power of two does exactly.
void find_twins(const double* values, int count, int* twin)
{
    const KeyTable table = start_table(count);
    for (int i = 0; i < count; ++i) twin[i] = first_place(table, bits_of(values[i] * values[i]), i);
}

// ---------------------------------------------------------------------------
// z at every point, each distinct x^2 + y^2 worked out once.  z is a
// function of the bits of r2 = y^2 + x^2 alone (surface_z_at), so a point
// whose r2 has the bits of an earlier one's takes that one's z.  Where a
// column's x^2 or a row's y^2 has the bits of an earlier one's (find_twins)
// so has r2 at every point of it; the other points look r2 up by its bits,
// which also finds the many other pairs that share an r2 (on -1..1 in
// power-of-two steps, 1,223 distinct among 2,145).

// Each distinct r2 of the view and its z; for each point of a row without
// a twin, its r2's place there.
double sample_r2[pass_capacity];
double sample_z[pass_capacity];
int point_sample[pass_capacity];

// surface_z_at for samples m .. count - 1 in three passes: every argument,
// then cos one call after another, then every z; the first and last a
// lane's worth at a time, each lane doing surface_z_at's operations in its
// order.
#if defined(PLOT3D_LANES)
template <typename V>
int ripple_arguments(int m, int count)
{
    const V seven = splat<V>(7.0);
    for (; m + lanes<V> <= count; m += lanes<V>) store(sample_z + m, seven * square_root(load<V>(sample_r2 + m)));
    return m;
}

template <typename V>
int ripple_heights(int m, int count)
{
    const V thirty = splat<V>(30.0), one = splat<V>(1.0), two = splat<V>(2.0);
    for (; m + lanes<V> <= count; m += lanes<V>) {
        const V c = load<V>(sample_z + m);
        store(sample_z + m, c * c / (thirty * load<V>(sample_r2 + m) + one) * two);
    }
    return m;
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int ripple_arguments_wide(int count)
{
    return ripple_arguments<Pair>(ripple_arguments<Quad>(0, count), count);
}

__attribute__((target("avx2"), flatten)) int ripple_heights_wide(int count)
{
    return ripple_heights<Pair>(ripple_heights<Quad>(0, count), count);
}
#endif

void sample_heights(int count)
{
    int m = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) m = ripple_arguments_wide(count);
#endif
#if defined(PLOT3D_LANES)
    m = ripple_arguments<Pair>(m, count);
#endif
    for (; m < count; ++m) sample_z[m] = 7.0 * std::sqrt(sample_r2[m]);
    for (m = 0; m < count; ++m) sample_z[m] = std::cos(sample_z[m]);
    m = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) m = ripple_heights_wide(count);
#endif
#if defined(PLOT3D_LANES)
    m = ripple_heights<Pair>(m, count);
#endif
    for (; m < count; ++m) {
        const double c = sample_z[m];
        sample_z[m] = c * c / (30.0 * sample_r2[m] + 1.0) * 2.0;
    }
}

// z of every point into surface_grid.depth, which the view pass reads and
// overwrites: each distinct r2 found first, then their z together (cos one
// call after another, no lookups between), then every point's from them.
void sample_surface()
{
    const int x_divisions = plot_setup.x_divisions;
    const int y_divisions = plot_setup.y_divisions;
    double* const z = surface_grid.depth;
    find_twins(column_x, x_divisions, row_twin);
    find_twins(row_y, y_divisions, column_twin);
    int distinct_columns = 0, repeated_columns = 0, distinct_rows = 0;
    for (int j = 0; j < y_divisions; ++j) {
        if (column_twin[j] == j) {
            distinct_column[distinct_columns++] = j;
        } else {
            repeated_column[repeated_columns++] = j;
        }
        y_squared[j] = row_y[j] * row_y[j];
    }
    for (int i = 0; i < x_divisions; ++i) distinct_rows += row_twin[i] == i;

    const KeyTable table = start_table(std::int64_t{distinct_rows} * distinct_columns);
    int samples = 0;
    for (int i = 0; i < x_divisions; ++i) {
        if (row_twin[i] != i) continue;
        const double xx = column_x[i] * column_x[i];
        int* const row_samples = point_sample + i * y_divisions;
        for (int m = 0; m < distinct_columns; ++m) {
            const int j = distinct_column[m];
            const double r2 = y_squared[j] + xx;
            const int sample = first_place(table, bits_of(r2), samples);
            sample_r2[samples] = r2;
            samples += sample == samples;
            row_samples[j] = sample;
        }
        for (int m = 0; m < repeated_columns; ++m) {
            const int j = repeated_column[m];
            row_samples[j] = row_samples[column_twin[j]];
        }
    }
    sample_heights(samples);

    for (int i = 0; i < x_divisions; ++i) {
        const int row = i * y_divisions;
        if (row_twin[i] != i) {
            std::memcpy(z + row, z + row_twin[i] * y_divisions, sizeof(double) * static_cast<std::size_t>(y_divisions));
            continue;
        }
        for (int j = 0; j < y_divisions; ++j) z[row + j] = sample_z[point_sample[row + j]];
    }
}

// Whether grid_heights holds the heights of this setup's grid: the same
// bits in every field, so that the same grid coordinates follow.
bool heights_are_for(const PlotSetup& setup)
{
    const PlotSetup& kept = grid_heights.setup;
    return grid_heights.points == setup.x_divisions * setup.y_divisions && bits_of(kept.x_min) == bits_of(setup.x_min) &&
           bits_of(kept.x_max) == bits_of(setup.x_max) && bits_of(kept.y_min) == bits_of(setup.y_min) &&
           bits_of(kept.y_max) == bits_of(setup.y_max) && kept.x_divisions == setup.x_divisions &&
           kept.y_divisions == setup.y_divisions;
}

static_assert(sizeof grid_heights.z == sizeof(double) * pass_capacity);

// z at every point into surface_grid.depth: sampled for the first view of
// a setup and kept, copied for every later one.  The grid's coordinates
// are the setup's alone (running sums from its minimum by its step), and z
// at a point is a function of them, so a kept z is the one that sampling
// again would give.
void heights_of_grid()
{
    const auto bytes = sizeof(double) * static_cast<std::size_t>(grid_points());
    if (heights_are_for(plot_setup)) {
        std::memcpy(surface_grid.depth, grid_heights.z, bytes);
        return;
    }
    sample_surface();
    std::memcpy(grid_heights.z, surface_grid.depth, bytes);
    grid_heights.setup = plot_setup;
    grid_heights.points = grid_points();
}

// ---------------------------------------------------------------------------
// The view pass: every point's view coordinates from its x, y and z, and
// the extents, a lane's worth of points at a time.
//
// The extents are widened in runs: each lane of a pass, and the points done
// one by one, is a run over some of the points in their order, starting from
// the first point as the one loop does.  The loop, with its strict < and >,
// ends on the first point in order whose value equals the extreme (and on
// the first point itself, NaN, when that is NaN, for NaN passes no test).  A
// run ends in the same way over its own points, so the run that holds the
// loop's point ends on it, and any run ending on an equal value ends on the
// same bits unless the two are 0 and -0.  So the extreme of the runs' ends
// is the loop's extent, once every run ending equal to it has its bits;
// when one does not, the loop itself is run over the finished arrays.

// Up to 4 + 2 lanes and the points done singly.
constexpr int max_runs = 7;

struct ExtentRuns {
    double depth_max[max_runs];
    double horiz_min[max_runs];
    double horiz_max[max_runs];
    double vert_min[max_runs];
    double vert_max[max_runs];
    int count;
};

void add_run(ExtentRuns& runs, const ViewExtents& run)
{
    const int r = runs.count++;
    runs.depth_max[r] = run.depth_max;
    runs.horiz_min[r] = run.horiz_min;
    runs.horiz_max[r] = run.horiz_max;
    runs.vert_min[r] = run.vert_min;
    runs.vert_max[r] = run.vert_max;
}

// The extreme of the runs' ends, or false when two equal ones differ in bits.
bool settle(const double* ends, int count, bool largest, double& extent)
{
    double extreme = ends[0];
    for (int r = 1; r < count; ++r)
        if (largest ? ends[r] > extreme : ends[r] < extreme) extreme = ends[r];
    for (int r = 0; r < count; ++r)
        if (ends[r] == extreme && bits_of(ends[r]) != bits_of(extreme))
            return false;
    extent = extreme;
    return true;
}

// Point k, at column x and row y whose z is in depth[k], in view
// coordinates, widening `single` as the loop widens its extents.
inline void view_point(const ViewTurn& turn, double x, double y, int k, ViewExtents& single)
{
    const ViewPoint point = to_view(turn, x, y, surface_grid.depth[k]);
    surface_grid.horiz[k] = point.horiz;
    surface_grid.depth[k] = point.depth;
    surface_grid.vert[k] = point.vert;
    if (point.depth > single.depth_max) single.depth_max = point.depth;
    if (point.horiz < single.horiz_min) single.horiz_min = point.horiz;
    if (point.horiz > single.horiz_max) single.horiz_max = point.horiz;
    if (point.vert < single.vert_min) single.vert_min = point.vert;
    if (point.vert > single.vert_max) single.vert_max = point.vert;
}

#if defined(PLOT3D_LANES)
template <typename V>
struct LaneExtents {
    V depth_max, horiz_min, horiz_max, vert_min, vert_max;
};

template <typename V>
LaneExtents<V> lanes_from(const ViewExtents& first)
{
    return {splat<V>(first.depth_max), splat<V>(first.horiz_min), splat<V>(first.horiz_max),
            splat<V>(first.vert_min), splat<V>(first.vert_max)};
}

template <typename V>
void add_runs(ExtentRuns& runs, const LaneExtents<V>& lane)
{
    for (int l = 0; l < lanes<V>; ++l)
        add_run(runs, {lane.depth_max[l], lane.horiz_min[l], lane.horiz_max[l], lane.vert_min[l], lane.vert_max[l]});
}

// Points j .. of the row at column x, a lane's worth at a time while a
// whole one is left before `end`; returns the first not done.  Each lane
// does to_view's operations in its order (x cos_rot and x sin_rot are the
// same products once for the row), and c ? a : b on a strict comparison is
// the loop's test on each lane.
template <typename V>
int view_lanes(const ViewTurn& turn, double x, int row, int j, int end, LaneExtents<V>& e)
{
    double* const depth = surface_grid.depth + row;
    double* const horiz = surface_grid.horiz + row;
    double* const vert = surface_grid.vert + row;
    const V cos_rot = splat<V>(turn.cos_rot), sin_rot = splat<V>(turn.sin_rot);
    const V cos_tilt = splat<V>(turn.cos_tilt), sin_tilt = splat<V>(turn.sin_tilt);
    const V x_cos = splat<V>(x * turn.cos_rot), x_sin = splat<V>(x * turn.sin_rot);
    for (; j + lanes<V> <= end; j += lanes<V>) {
        const V y = load<V>(row_y + j);
        const V z = load<V>(depth + j);
        const V rotated_x = x_cos + y * sin_rot;
        const V h = y * cos_rot - x_sin;
        const V d = rotated_x * cos_tilt + z * sin_tilt;
        const V v = z * cos_tilt - rotated_x * sin_tilt;
        store(horiz + j, h);
        store(depth + j, d);
        store(vert + j, v);
        e.depth_max = d > e.depth_max ? d : e.depth_max;
        e.horiz_min = h < e.horiz_min ? h : e.horiz_min;
        e.horiz_max = h > e.horiz_max ? h : e.horiz_max;
        e.vert_min = v < e.vert_min ? v : e.vert_min;
        e.vert_max = v > e.vert_max ? v : e.vert_max;
    }
    return j;
}

// Every row: the widest lanes first, then pairs, then one by one.
template <typename... V>
void view_rows(const ViewTurn& turn, const ViewExtents& first, ExtentRuns& runs)
{
    const int y_divisions = plot_setup.y_divisions;
    auto lane_extents = std::tuple{lanes_from<V>(first)...};
    ViewExtents single = first;
    for (int i = 0; i < plot_setup.x_divisions; ++i) {
        const int row = i * y_divisions;
        const double x = column_x[i];
        int j = 0;
        ((j = view_lanes<V>(turn, x, row, j, y_divisions, std::get<LaneExtents<V>>(lane_extents))), ...);
        for (; j < y_divisions; ++j) view_point(turn, x, row_y[j], row + j, single);
    }
    (add_runs(runs, std::get<LaneExtents<V>>(lane_extents)), ...);
    add_run(runs, single);
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) void view_rows_wide(const ViewTurn& turn, const ViewExtents& first,
                                                             ExtentRuns& runs)
{
    view_rows<Quad, Pair>(turn, first, runs);
}
#endif

void view_every_point(const ViewTurn& turn, const ViewExtents& first, ExtentRuns& runs)
{
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) {
        view_rows_wide(turn, first, runs);
        return;
    }
#endif
#if defined(PLOT3D_LANES)
    view_rows<Pair>(turn, first, runs);
#else
    ViewExtents single = first;
    for (int i = 0; i < plot_setup.x_divisions; ++i)
        for (int j = 0; j < plot_setup.y_divisions; ++j)
            view_point(turn, column_x[i], row_y[j], i * plot_setup.y_divisions + j, single);
    add_run(runs, single);
#endif
}

// The grid's coordinates (running sums, as the one loop's), z at every
// point, then the view pass; the sort's tags last.
void evaluate_in_passes(const ViewTurn& turn, double x_step, double y_step)
{
    const int x_divisions = plot_setup.x_divisions;
    const int y_divisions = plot_setup.y_divisions;
    double x = plot_setup.x_min;
    for (int i = 0; i < x_divisions; ++i) {
        column_x[i] = x;
        x = x + x_step;
    }
    double y = plot_setup.y_min;
    for (int j = 0; j < y_divisions; ++j) {
        row_y[j] = y;
        y = y + y_step;
    }
    heights_of_grid();

    const ViewPoint point = to_view(turn, column_x[0], row_y[0], surface_grid.depth[0]);
    const ViewExtents first{point.depth, point.horiz, point.horiz, point.vert, point.vert};
    ExtentRuns runs{};
    view_every_point(turn, first, runs);
    ViewExtents& e = view_extents;
    if (!settle(runs.depth_max, runs.count, true, e.depth_max) || !settle(runs.horiz_min, runs.count, false, e.horiz_min) ||
        !settle(runs.horiz_max, runs.count, true, e.horiz_max) || !settle(runs.vert_min, runs.count, false, e.vert_min) ||
        !settle(runs.vert_max, runs.count, true, e.vert_max)) {
        view_extents = first;
        for (int k = 0; k < grid_points(); ++k)
            widen_extents({surface_grid.depth[k], surface_grid.horiz[k], surface_grid.vert[k]});
    }

    for (int i = 0; i < x_divisions; ++i) {
        const int row = i * y_divisions;
        for (int j = 0; j < y_divisions; ++j) {
            surface_grid.sort_i[row + j] = static_cast<std::int16_t>(i);
            surface_grid.sort_j[row + j] = static_cast<std::int16_t>(j);
        }
    }
}

} // namespace

void evaluate_grid()
{
    if (plot_setup.x_divisions <= 0 || plot_setup.y_divisions <= 0 || grid_points() > pass_capacity) {
        plain_evaluate_grid();
        return;
    }
    const double deg_to_rad = std::atan(1.0) * 0.022222222222222223;
    ViewTurn turn;
    const double tilt = deg_to_rad * view_angles.tilt_deg;
    turn.cos_tilt = std::cos(tilt);
    turn.sin_tilt = std::sin(tilt);
    const double rotation = view_angles.rotation_deg * deg_to_rad;
    turn.cos_rot = std::cos(rotation);
    turn.sin_rot = std::sin(rotation);

    const double x_step = (plot_setup.x_max - plot_setup.x_min) / plot_setup.x_divisions;
    const double y_step = (plot_setup.y_max - plot_setup.y_min) / plot_setup.y_divisions;
    evaluate_in_passes(turn, x_step, y_step);
}
