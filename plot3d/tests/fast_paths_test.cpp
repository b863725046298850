// The fast phases held to the plain ones (plot3d/plain) on thousands of
// random views, key sets and facet shapes: the same arrays bit for bit, the
// same extents, the same screen, facet record and canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plot3d/depth_sort.h"
#include "plot3d/facets.h"
#include "plot3d/lanes.h"
#include "plot3d/plain/plain_view.h"
#include "plot_fixture.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

template <typename T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <typename T>
bool same_bits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void point_at(GridStorage& storage)
{
    surface_grid = {storage.depth.data(), storage.sort_key.data(), storage.horiz.data(),
                    storage.vert.data(),  storage.sort_i.data(),   storage.sort_j.data()};
}

::testing::AssertionResult same_grids(const GridStorage& a, const GridStorage& b)
{
    for (const auto& [name, same] : {std::pair{"depth", same_bits(a.depth, b.depth)},
                                     {"sort_key", same_bits(a.sort_key, b.sort_key)},
                                     {"horiz", same_bits(a.horiz, b.horiz)},
                                     {"vert", same_bits(a.vert, b.vert)},
                                     {"sort_i", same_bits(a.sort_i, b.sort_i)},
                                     {"sort_j", same_bits(a.sort_j, b.sort_j)}})
        if (!same) return ::testing::AssertionFailure() << name << " differs";
    return ::testing::AssertionSuccess();
}

// A suite's cases at each tier of lanes alone: two lanes at a time (SSE2),
// four (AVX2, the small facets' rows blended as a processor without
// AVX-512 writes them), and with AVX-512's masked rows; a tier the
// processor lacks is skipped.
class LanesTest : public testing::TestWithParam<LaneTier> {
protected:
    void SetUp() override
    {
        if (!take_tier(GetParam())) GTEST_SKIP() << "this processor lacks the tier";
    }
    void TearDown() override { lane_tier_limit = LaneTier::avx512; }

public:
    // The program kept to the tier; false when the processor lacks it.
    static bool take_tier(LaneTier tier)
    {
        lane_tier_limit = tier;
        return lane_tier() == tier;
    }
};

const auto every_tier = testing::Values(LaneTier::sse2, LaneTier::avx2, LaneTier::avx512);

std::string tier_name(const testing::TestParamInfo<LaneTier>& info)
{
    switch (info.param) {
    case LaneTier::wasm_simd: return "WasmSimd";
    case LaneTier::sse2: return "SSE2";
    case LaneTier::avx2: return "AVX2";
    case LaneTier::avx512: return "AVX512";
    }
    return "Unknown";
}

// ---------------------------------------------------------------------------
// The sort.

enum class Keys { distinct, small_integers, signed_zeros, with_nan, ascending, descending, all_equal, bunched, infinite, subnormal };

std::vector<double> make_keys(Keys kind, int n, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> uniform(0.0, 10.0);
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (auto& key : keys) key = uniform(random);
    switch (kind) {
    case Keys::distinct: break;
    case Keys::small_integers:
        for (auto& key : keys) key = std::floor(key);
        break;
    case Keys::signed_zeros:
        for (std::size_t m = 0; m < keys.size(); m += 7) keys[m] = (m / 7) % 2 ? 0.0 : -0.0;
        break;
    case Keys::with_nan: keys[random() % keys.size()] = nan; break;
    case Keys::ascending: std::sort(keys.begin(), keys.end()); break;
    case Keys::descending: std::sort(keys.begin(), keys.end(), std::greater<>()); break;
    case Keys::all_equal: std::fill(keys.begin(), keys.end(), 3.5); break;
    case Keys::bunched:
        // All but one within a millionth: one bucket holds nearly all.
        for (auto& key : keys) key = 5.0 + key * 1e-7;
        keys[0] = 1e6;
        break;
    case Keys::infinite: keys[random() % keys.size()] = random() % 2 ? inf : -inf; break;
    case Keys::subnormal:
        for (std::size_t m = 0; m < keys.size(); ++m) keys[m] = static_cast<double>(m) * 4.9e-324;
        break;
    }
    return keys;
}

// The grid's arrays for keys tagged by their starting positions.
void load_keys(GridStorage& storage, const std::vector<double>& keys)
{
    set_up_grid(storage, static_cast<int>(keys.size()), 1);
    for (std::size_t m = 0; m < keys.size(); ++m) {
        storage.sort_key[m] = keys[m];
        storage.sort_i[m] = static_cast<std::int16_t>(m);
        storage.sort_j[m] = static_cast<std::int16_t>(m * 7);
    }
}

class FastSort : public LanesTest {};

INSTANTIATE_TEST_SUITE_P(Tiers, FastSort, every_tier, tier_name);

TEST_P(FastSort, GivesTheHeapSortsArraysForEveryKindOfKeys)
{
    std::mt19937_64 random(11);
    const Keys kinds[] = {Keys::distinct,  Keys::small_integers, Keys::signed_zeros, Keys::with_nan,
                          Keys::ascending, Keys::descending,     Keys::all_equal,    Keys::bunched,
                          Keys::infinite,  Keys::subnormal};
    int fast = 0, sets = 0;
    for (int round = 0; round < 300; ++round) {
        for (const Keys kind : kinds) {
            const int n = round == 0 ? 8192 : round == 1 ? 9000 : 2 + static_cast<int>(random() % 1500);
            const std::vector<double> keys = make_keys(kind, n, random);
            GridStorage plain, ours;
            load_keys(plain, keys);
            plain_sort_by_distance();
            load_keys(ours, keys);
            sort_by_distance();
            ASSERT_TRUE(same_grids(plain, ours)) << "kind " << static_cast<int>(kind) << ", " << n << " keys";
            load_keys(ours, keys);
            const bool taken = sort_distinct_keys();
            fast += taken;
            ++sets;
            if (!taken) {
                GridStorage untouched;
                load_keys(untouched, keys);
                ASSERT_TRUE(same_grids(untouched, ours)) << "a refused sort leaves the arrays alone";
            }
            // Distinct keys in range always take the fast path; a tie or a
            // NaN never does.
            if (kind == Keys::distinct || kind == Keys::ascending || kind == Keys::descending) {
                EXPECT_EQ(taken, n <= 8192) << n;
            }
            if ((kind == Keys::small_integers && n > 11) || (kind == Keys::signed_zeros && n > 7) ||
                kind == Keys::with_nan || kind == Keys::all_equal) {
                EXPECT_FALSE(taken) << static_cast<int>(kind);
            }
        }
    }
    EXPECT_GT(fast, sets / 4);
}

// ---------------------------------------------------------------------------
// Whole views.

struct DrawnView {
    TestMachine test;
    GridStorage grid;
};

::testing::AssertionResult same_facets(const Facet& a, const Facet& b)
{
    const bool same = std::memcmp(a.corner_depth, b.corner_depth, sizeof a.corner_depth) == 0 &&
                      std::memcmp(a.corner_horiz, b.corner_horiz, sizeof a.corner_horiz) == 0 &&
                      std::memcmp(a.corner_vert, b.corner_vert, sizeof a.corner_vert) == 0 &&
                      std::memcmp(a.corner_x, b.corner_x, sizeof a.corner_x) == 0 &&
                      std::memcmp(a.corner_y, b.corner_y, sizeof a.corner_y) == 0 &&
                      same_bits(a.normal_horiz, b.normal_horiz) && same_bits(a.normal_vert, b.normal_vert) &&
                      same_bits(a.normal_depth, b.normal_depth) && same_bits(a.normal_length, b.normal_length) &&
                      a.shade == b.shade;
    return same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the facet record differs";
}

// Runs one phase plainly on `plain` and fast on `ours`, both from the same
// extents, and compares what they leave.
::testing::AssertionResult same_phase(DrawnView& plain, DrawnView& ours, void (*plain_phase)(), void (*phase)())
{
    const ViewExtents before = view_extents;
    pc::set_machine(&plain.test.machine());
    point_at(plain.grid);
    plain_phase();
    const ViewExtents plain_extents = view_extents;
    const Facet plain_facet = facet;
    view_extents = before;
    pc::set_machine(&ours.test.machine());
    point_at(ours.grid);
    phase();
    if (!same_bits(plain_extents, view_extents)) return ::testing::AssertionFailure() << "the extents differ";
    if (auto grids = same_grids(plain.grid, ours.grid); !grids) return grids;
    if (auto facets = same_facets(plain_facet, facet); !facets) return facets;
    pc::Machine& a = plain.test.machine();
    pc::Machine& b = ours.test.machine();
    if (a.screen().pixels() != b.screen().pixels()) return ::testing::AssertionFailure() << "the screens differ";
    if (a.screen().palette() != b.screen().palette()) return ::testing::AssertionFailure() << "the palettes differ";
    if (a.canvas().color() != b.canvas().color() || a.canvas().x() != b.canvas().x() || a.canvas().y() != b.canvas().y())
        return ::testing::AssertionFailure() << "the canvases differ";
    return ::testing::AssertionSuccess();
}

PlotSetup random_setup(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int x_divisions = 2 + static_cast<int>(random() % 63);
    const int y_limit = std::min(129, 8192 / x_divisions);
    const int y_divisions = 2 + static_cast<int>(random() % static_cast<unsigned>(y_limit - 1));
    if (random() % 4 == 0) {
        // Symmetric about 0, often in exact steps: rows and columns with
        // equal squares, and many points sharing x^2 + y^2 beyond those.
        const double half[] = {1.0, 2.0, 0.75, 0.1};
        const double x_half = half[random() % 4], y_half = half[random() % 4];
        return {-x_half, x_half, -y_half, y_half, static_cast<std::int16_t>(x_divisions),
                static_cast<std::int16_t>(y_divisions)};
    }
    // Mostly ordinary ranges; some tiny, wide, reversed, empty, or so wide
    // that x^2 + y^2 overflows and cos gives NaN.
    const double size = std::array{1.0, 1.0, 1.0, 3.0, 1e-9, 1e3, 1e160, 0.0}[random() % 8];
    const double x_min = unit(random) * size, y_min = unit(random) * size;
    return {x_min, x_min + unit(random) * 2 * size, y_min, y_min + unit(random) * 2 * size,
            static_cast<std::int16_t>(x_divisions), static_cast<std::int16_t>(y_divisions)};
}

ViewAngles random_angles(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> angle(-360.0, 360.0);
    const double special[] = {0.0, -0.0, 90.0, 180.0, 45.0, -90.0};
    auto pick = [&] { return random() % 4 == 0 ? special[random() % 6] : angle(random); };
    return {pick(), pick()};
}

class FastView : public LanesTest {};

INSTANTIATE_TEST_SUITE_P(Tiers, FastView, every_tier, tier_name);

TEST_P(FastView, DrawsEveryRandomViewAsThePlainPhasesDo)
{
    std::mt19937_64 random(2026);
    for (int view = 0; view < 2000; ++view) {
        const PlotSetup setup = random_setup(random);
        const ViewAngles angles = random_angles(random);
        SCOPED_TRACE(::testing::Message() << "view " << view << ": " << setup.x_min << ".." << setup.x_max << " x "
                                          << setup.y_min << ".." << setup.y_max << ", " << setup.x_divisions << " x "
                                          << setup.y_divisions << ", " << angles.rotation_deg << ", "
                                          << angles.tilt_deg);
        DrawnView plain, ours;
        set_up_view(ours.grid, setup, angles);
        set_up_view(plain.grid, setup, angles);
        ASSERT_TRUE(same_phase(plain, ours, plain_evaluate_grid, evaluate_grid));
        ASSERT_TRUE(same_phase(plain, ours, plain_adjust_perspective, adjust_perspective));
        ASSERT_TRUE(same_phase(plain, ours, plain_sort_by_distance, sort_by_distance));
        ASSERT_TRUE(same_phase(plain, ours, set_up_display, set_up_display));
        ASSERT_TRUE(same_phase(plain, ours, plain_draw_facets, draw_facets));
    }
    pc::set_machine(nullptr);
}

TEST_P(FastView, DrawsSliversAndCoarseGridsAsThePlainPhasesDo)
{
    // Grids whose cells are finer than the pixels one way (segments), long
    // slivers across the screen, and coarse grids of wide facets, at a few
    // angles each.
    const PlotSetup shapes[] = {{-1.0, 1.0, -1.0, 1.0, 2, 4096}, {-1.0, 1.0, -1.0, 1.0, 4096, 2},
                                {-1.0, 1.0, -1.0, 1.0, 3, 2730}, {-2.0, 2.0, -1.0, 1.0, 16, 16},
                                {-1.0, 1.0, -1.0, 1.0, 4, 5},    {0.13, 1.7, -0.9, 1.3, 2, 64}};
    const ViewAngles angles[] = {{30.0, 45.0}, {0.0, 90.0}, {90.0, 0.0}, {137.0, -20.0}, {-60.0, 10.0}};
    for (const PlotSetup& setup : shapes) {
        for (const ViewAngles& angle : angles) {
            SCOPED_TRACE(::testing::Message() << setup.x_divisions << " x " << setup.y_divisions << ", "
                                              << angle.rotation_deg << ", " << angle.tilt_deg);
            DrawnView plain, ours;
            set_up_view(ours.grid, setup, angle);
            set_up_view(plain.grid, setup, angle);
            ASSERT_TRUE(same_phase(plain, ours, plain_evaluate_grid, evaluate_grid));
            ASSERT_TRUE(same_phase(plain, ours, plain_adjust_perspective, adjust_perspective));
            ASSERT_TRUE(same_phase(plain, ours, plain_sort_by_distance, sort_by_distance));
            ASSERT_TRUE(same_phase(plain, ours, set_up_display, set_up_display));
            ASSERT_TRUE(same_phase(plain, ours, plain_draw_facets, draw_facets));
        }
    }
    pc::set_machine(nullptr);
}

TEST_P(FastView, LaterViewsOfARunAreThePlainOnesWhenTheSetupChangesOrNot)
{
    // Views one after another with no reset between, as a run draws them:
    // mostly new angles on the same setup, sometimes a setup that differs
    // in one field alone (a zero's sign among them), whose heights must not
    // be the last setup's.
    std::mt19937_64 random(77);
    PlotSetup setup = random_setup(random);
    DrawnView plain, ours;
    set_up_view(ours.grid, setup, random_angles(random));
    for (int view = 0; view < 600; ++view) {
        switch (random() % 8) {
        case 0: setup = random_setup(random); break;
        case 1: setup.x_min = setup.x_min == 0.0 ? -0.0 : std::nextafter(setup.x_min, inf); break;
        case 2: setup.y_max = -setup.y_max; break;
        case 3: std::swap(setup.x_divisions, setup.y_divisions); break;
        case 4: std::swap(setup.x_min, setup.y_min); break;
        default: break;
        }
        SCOPED_TRACE(::testing::Message() << "view " << view);
        const auto n = static_cast<std::size_t>(setup.x_divisions * setup.y_divisions);
        for (GridStorage* storage : {&plain.grid, &ours.grid}) {
            for (auto* reals : {&storage->depth, &storage->sort_key, &storage->horiz, &storage->vert}) reals->assign(n, 0);
            storage->sort_i.assign(n, 0);
            storage->sort_j.assign(n, 0);
        }
        plot_setup = setup;
        view_angles = random_angles(random);
        ASSERT_TRUE(same_phase(plain, ours, plain_evaluate_grid, evaluate_grid));
        ASSERT_TRUE(same_phase(plain, ours, plain_adjust_perspective, adjust_perspective));
        ASSERT_TRUE(same_phase(plain, ours, plain_sort_by_distance, sort_by_distance));
        ASSERT_TRUE(same_phase(plain, ours, set_up_display, set_up_display));
        ASSERT_TRUE(same_phase(plain, ours, plain_draw_facets, draw_facets));
    }
    pc::set_machine(nullptr);
}

TEST_P(FastView, PixelsAndShadesOfExtremeValuesAreThePlainOnes)
{
    // 3e-162 squared is a subnormal too coarse for its square root to come
    // back near it: a shade beyond 64.
    const double values[] = {0.0,    -0.0,     1.5,      -1.5,   1e-310, -1e-310, 32766.9, 32767.0,
                             32767.5, -32767.9, -32768.0, -32768.5, 1e300,  -1e300,  inf,     -inf,
                             nan,    2.5e9,    -2.5e9,   3e-162, -2e-162};
    const int count = static_cast<int>(std::size(values));
    GridStorage storage;
    set_up_grid(storage, count, count);
    for (int k = 0; k < count * count; ++k) {
        storage.horiz[static_cast<std::size_t>(k)] = values[k % count];
        storage.vert[static_cast<std::size_t>(k)] = values[(k / count + k) % count];
        storage.depth[static_cast<std::size_t>(k)] = values[(k * 7 + 3) % count];
    }
    for (const ScreenFit& fit : {ScreenFit{319, 199, 1.2, 1.0, 0.0, 0.0}, ScreenFit{319, 199, 1.2, 3e-5, 10, -50}}) {
        screen_fit = fit;
        view_extents = {0, -0.5, 2, -0.25, 3};
        grid_to_pixels();
        shade_cells();
        for (int k = 0; k < count * count; ++k) {
            std::int16_t x, y;
            to_pixel(storage.horiz[static_cast<std::size_t>(k)], storage.vert[static_cast<std::size_t>(k)], x, y);
            ASSERT_EQ(point_xy[2 * k], x) << k;
            ASSERT_EQ(point_xy[2 * k + 1], y) << k;
            if (k % count == count - 1 || k / count == count - 1) continue;
            const int corner_cell[4] = {k, k + count, k + count + 1, k + 1};
            for (int c = 0; c < 4; ++c) {
                facet.corner_depth[c] = storage.depth[static_cast<std::size_t>(corner_cell[c])];
                facet.corner_horiz[c] = storage.horiz[static_cast<std::size_t>(corner_cell[c])];
                facet.corner_vert[c] = storage.vert[static_cast<std::size_t>(corner_cell[c])];
            }
            shade_facet();
            ASSERT_EQ(cell_shade[k], facet.shade) << k;
        }
    }
}

TEST_P(FastView, ShadesAtAndBesideEveryWholeNumberAreThePlainOnes)
{
    // Cell i of a grid two points wide has the edges (10, 0, 0) and
    // (0, c, s) as horizontal, vertical and depth runs, and so the shade
    // trunc(64 c / sqrt(c^2 + s^2)): c is put at each whole shade and just
    // beside it, where a rounding decides the shade, with s from c, and
    // flat and edge-on cells among them.
    const double offsets[] = {0.0, 1e-12, -1e-12, 1e-7, -1e-7, 3e-5, -3e-5, 6.1e-5, -6.1e-5, 1.3e-4, -1.3e-4, 1e-3, -1e-3};
    std::vector<std::pair<double, double>> runs{{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}};
    for (int shade = 0; shade <= 64; ++shade)
        for (double offset : offsets) {
            const double c = (shade + offset) / 64.0;
            if (c < 0.0 || c > 1.0) continue;
            runs.emplace_back(c, std::sqrt(1.0 - c * c));
            runs.emplace_back(-c, -std::sqrt(1.0 - c * c));
        }
    const int cells = static_cast<int>(runs.size());
    GridStorage storage;
    set_up_grid(storage, cells + 1, 2);
    for (int i = 0; i <= cells; ++i) storage.horiz[static_cast<std::size_t>(2 * i)] = 10.0 * i;
    for (int i = 0; i < cells; ++i) {
        const auto point = static_cast<std::size_t>(2 * i + 1);
        storage.horiz[point] = 10.0 * i;
        storage.vert[point] = runs[static_cast<std::size_t>(i)].first;
        storage.depth[point] = runs[static_cast<std::size_t>(i)].second;
    }
    shade_cells();
    for (int i = 0; i < cells; ++i) {
        const int k = 2 * i, corner_point[4] = {k, k + 2, k + 3, k + 1};
        for (int c = 0; c < 4; ++c) {
            facet.corner_depth[c] = storage.depth[static_cast<std::size_t>(corner_point[c])];
            facet.corner_horiz[c] = storage.horiz[static_cast<std::size_t>(corner_point[c])];
            facet.corner_vert[c] = storage.vert[static_cast<std::size_t>(corner_point[c])];
        }
        shade_facet();
        ASSERT_EQ(cell_shade[k], facet.shade) << i << ": " << runs[static_cast<std::size_t>(i)].first;
    }
}

// ---------------------------------------------------------------------------
// Small facets.

class SmallFacets : public testing::Test {
protected:
    void SetUp() override
    {
        set_up_grid(storage, 2, 2);
        test.machine().set_video_mode(19);
        std::uint8_t* memory = test.machine().screen().memory();
        for (int y = 0; y < pc::screen_height; ++y)
            for (int x = 0; x < pc::screen_width; ++x)
                memory[y * pc::screen_width + x] = static_cast<std::uint8_t>(x * 3 + y * 5);
        pattern = test.machine().screen().pixels();
    }

    // The facet at the given corners drawn both ways over a patterned
    // screen, compared on the rows it spans and one more each side (no way
    // of drawing it writes elsewhere); false when the fast way refuses it.
    // The fast way is a small facet's by default.
    bool check(const int (&corner)[8], int shade, bool (*fast_way)() = draw_small_facet)
    {
        auto set_corners = [&] {
            for (int c = 0; c < 4; ++c) {
                facet.corner_x[c] = static_cast<std::int16_t>(corner[2 * c]);
                facet.corner_y[c] = static_cast<std::int16_t>(corner[2 * c + 1]);
            }
            facet.shade = static_cast<std::int16_t>(shade);
        };
        int top = corner[1], bottom = corner[1];
        for (int c = 1; c < 4; ++c) {
            top = std::min(top, corner[2 * c + 1]);
            bottom = std::max(bottom, corner[2 * c + 1]);
        }
        const int first = std::clamp(top - 1, 0, pc::screen_height), last = std::clamp(bottom + 2, 0, pc::screen_height);
        const std::size_t from = static_cast<std::size_t>(first * pc::screen_width);
        const std::size_t to = static_cast<std::size_t>(last * pc::screen_width);
        std::uint8_t* memory = test.machine().screen().memory();
        auto rows = [&] { return std::vector<std::uint8_t>(memory + from, memory + to); };
        auto restore = [&] { std::copy(pattern.begin() + from, pattern.begin() + to, memory + from); };
        const std::vector<std::uint8_t> before(pattern.begin() + from, pattern.begin() + to);

        set_corners();
        const bool taken = fast_way();
        const std::vector<std::uint8_t> fast = rows();
        restore();
        if (!taken) {
            EXPECT_EQ(fast, before) << "a refused facet draws nothing";
            return false;
        }
        set_corners();
        fill_facet();
        outline_facet();
        EXPECT_EQ(fast, rows()) << corner[0] << "," << corner[1] << " " << corner[2] << "," << corner[3] << " "
                                << corner[4] << "," << corner[5] << " " << corner[6] << "," << corner[7];
        restore();
        return true;
    }

    TestMachine test;
    GridStorage storage;
    std::array<std::uint8_t, pc::screen_bytes> pattern;
};

// The small facets at each tier alone: described eight or sixteen at a
// time, their rows blended or written by masked stores.
class SmallFacetRows : public SmallFacets, public testing::WithParamInterface<LaneTier> {
protected:
    void SetUp() override
    {
        SmallFacets::SetUp();
        if (!LanesTest::take_tier(GetParam())) GTEST_SKIP() << "this processor lacks the tier";
    }
    void TearDown() override { lane_tier_limit = LaneTier::avx512; }
};

INSTANTIATE_TEST_SUITE_P(Tiers, SmallFacetRows, every_tier, tier_name);

TEST_P(SmallFacetRows, EveryFacetOfABoxOfFourDrawsAsThePlainRoutines)
{
    // Every quadrilateral with its corners in a 4 x 4 box, at the top-left
    // corner of the screen and against its right and bottom edges.  Each
    // is taken but those that fold over, whose edges' rises alternate in
    // sign, so that a row may be crossed four times.
    int drawn = 0, unfolded = 0;
    for (const auto& [left, top] : {std::pair{0, 0}, {316, 196}}) {
        for (int code = 0; code < 1 << 16; ++code) {
            int corner[8];
            for (int c = 0; c < 4; ++c) {
                corner[2 * c] = left + ((code >> (4 * c)) & 3);
                corner[2 * c + 1] = top + ((code >> (4 * c + 2)) & 3);
            }
            int sign[4];
            for (int e = 0; e < 4; ++e) {
                const int rise = corner[2 * ((e + 1) % 4) + 1] - corner[2 * e + 1];
                sign[e] = (rise > 0) - (rise < 0);
            }
            unfolded += !(sign[0] != 0 && sign[0] == sign[2] && sign[1] == -sign[0] && sign[3] == -sign[0]);
            drawn += check(corner, 1 + code % 63);
            if (HasFailure()) return;
        }
    }
    EXPECT_EQ(drawn, unfolded);
    EXPECT_GT(unfolded, 100000);
}

TEST_P(SmallFacetRows, RandomFacetsUpToEightPixelsDrawAsThePlainRoutines)
{
    std::mt19937_64 random(8);
    int drawn = 0, refused = 0;
    for (int round = 0; round < 60000; ++round) {
        // Boxes of up to 9 wide and tall, so that some are one too big, at
        // places that include every edge of the screen and beyond.
        const int width = 1 + static_cast<int>(random() % 9), height = 1 + static_cast<int>(random() % 9);
        const int left = static_cast<int>(random() % 330) - 5, top = static_cast<int>(random() % 210) - 5;
        int corner[8];
        for (int c = 0; c < 4; ++c) {
            corner[2 * c] = left + static_cast<int>(random() % static_cast<unsigned>(width));
            corner[2 * c + 1] = top + static_cast<int>(random() % static_cast<unsigned>(height));
        }
        if (check(corner, static_cast<int>(random() % 256))) {
            ++drawn;
        } else {
            ++refused;
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(drawn, 30000);
    EXPECT_GT(refused, 1000);
}

TEST_P(SmallFacetRows, CellsDescribedTogetherDrawAsOneByOne)
{
    // Grids whose columns of cells come out even in sixteens and eights, do
    // not, and are shorter than eight; points near the screen, on it, and at
    // the ends of the 16-bit range, where differences between corners wrap.
    std::mt19937_64 random(5);
    const std::int16_t far_points[] = {-32768, 32767, -1, 320, 200};
    for (const int y_divisions : {33, 22, 17, 12, 9, 5}) {
        set_up_grid(storage, 6, y_divisions);
        for (int round = 0; round < 40; ++round) {
            const int n = grid_points();
            const int spread = 4 + round % 12;
            const int base_x = static_cast<int>(random() % 320), base_y = static_cast<int>(random() % 200);
            for (int k = 0; k < n; ++k) {
                point_xy[2 * k] = static_cast<std::int16_t>(base_x + static_cast<int>(random() % spread) - spread / 2);
                point_xy[2 * k + 1] = static_cast<std::int16_t>(base_y + static_cast<int>(random() % spread) - spread / 2);
                if (random() % 40 == 0) point_xy[2 * k + random() % 2] = far_points[random() % std::size(far_points)];
                cell_shade[k] = static_cast<std::int16_t>(random() % 64);
            }
            describe_small_cells();
            for (int i = 0; i + 1 < plot_setup.x_divisions; ++i) {
                for (int j = 0; j + 1 < y_divisions; ++j) {
                    const int k = i * y_divisions + j;
                    std::uint8_t* memory = test.machine().screen().memory();
                    std::copy(pattern.begin(), pattern.end(), memory);
                    const bool taken = draw_small_cell(k);
                    const std::vector<std::uint8_t> fast(memory, memory + pc::screen_bytes);
                    std::copy(pattern.begin(), pattern.end(), memory);
                    // A cell not drawn leaves its corners in the facet record.
                    const int corner_point[4] = {k, k + y_divisions, k + y_divisions + 1, k + 1};
                    for (int c = 0; c < 4; ++c) {
                        if (!taken) {
                            ASSERT_EQ(facet.corner_x[c], point_xy[2 * corner_point[c]]);
                            ASSERT_EQ(facet.corner_y[c], point_xy[2 * corner_point[c] + 1]);
                        }
                        facet.corner_x[c] = point_xy[2 * corner_point[c]];
                        facet.corner_y[c] = point_xy[2 * corner_point[c] + 1];
                    }
                    facet.shade = cell_shade[k];
                    ASSERT_EQ(taken, draw_small_facet()) << y_divisions << " " << k;
                    if (taken) {
                        std::copy(pattern.begin(), pattern.end(), memory);
                        fill_facet();
                        outline_facet();
                    }
                    ASSERT_EQ(fast, std::vector<std::uint8_t>(memory, memory + pc::screen_bytes)) << y_divisions << " " << k;
                }
            }
        }
    }
}

TEST_P(SmallFacetRows, NarrowFacetsOfAnyHeightDrawAsThePlainRoutines)
{
    // Up to 9 columns wide, so that some are one too wide, and up to the
    // screen's height, at places that include every edge of the screen.
    std::mt19937_64 random(11);
    int drawn = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const int width = 1 + static_cast<int>(random() % 9), height = 1 + static_cast<int>(random() % 200);
        const int left = static_cast<int>(random() % 330) - 5, top = static_cast<int>(random() % 210) - 5 - height / 2;
        int corner[8];
        for (int c = 0; c < 4; ++c) {
            corner[2 * c] = left + static_cast<int>(random() % static_cast<unsigned>(width));
            corner[2 * c + 1] = top + static_cast<int>(random() % static_cast<unsigned>(height));
        }
        if (check(corner, static_cast<int>(random() % 256), draw_narrow_facet)) {
            ++drawn;
        } else {
            ++refused;
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(drawn, 5000);
    EXPECT_GT(refused, 1000);
}

TEST_P(SmallFacetRows, MediumFacetsOfAnyHeightDrawAsThePlainRoutines)
{
    // Up to 33 columns wide, so that some are too wide, at places that
    // include every edge of the screen: tall ones, whose long lines step a
    // row at a time, ones whose edges rise or fall 15 rows or fewer, folded
    // ones among them (rows that all four edges cross), flat ones, whose
    // lines run along rows or lie level, and facets collapsed to a line or
    // a point.
    struct Shape {
        int widest, tallest;
    };
    std::mt19937_64 random(12);
    for (const Shape shape : {Shape{33, 200}, Shape{33, 16}, Shape{33, 8}, Shape{33, 1}, Shape{2, 2}}) {
        int drawn = 0, refused = 0;
        for (int round = 0; round < 8000; ++round) {
            const int width = 1 + static_cast<int>(random() % static_cast<unsigned>(shape.widest));
            const int height = 1 + static_cast<int>(random() % static_cast<unsigned>(shape.tallest));
            const int left = static_cast<int>(random() % 340) - 10, top = static_cast<int>(random() % 210) - 5 - height / 2;
            int corner[8];
            for (int c = 0; c < 4; ++c) {
                corner[2 * c] = left + static_cast<int>(random() % static_cast<unsigned>(width));
                corner[2 * c + 1] = top + static_cast<int>(random() % static_cast<unsigned>(height));
            }
            if (check(corner, static_cast<int>(random() % 256), draw_medium_facet)) {
                ++drawn;
            } else {
                ++refused;
            }
            if (HasFailure()) return;
        }
        EXPECT_GT(drawn, 3000) << shape.widest << " x " << shape.tallest;
        EXPECT_GT(refused, 200) << shape.widest << " x " << shape.tallest;
    }
}

TEST_F(SmallFacets, FacetsOfAnySizeAndPlaceFillAndOutlineAsThePlainRoutines)
{
    // Wide, tall, folded and off the screen, corners out to the ends of
    // the 16-bit range, on the machine's screen and on smaller program
    // screens; filled with their outlines, as the views draw them, and the
    // outlines alone, compared on the whole screen.
    std::mt19937_64 random(21);
    std::uint8_t* memory = test.machine().screen().memory();
    int outlined = 0;
    const int spreads[] = {2, 12, 40, 330, 700, 66000};
    for (int round = 0; round < 6000; ++round) {
        const int spread = spreads[round % std::size(spreads)];
        max_pixel_x = round % 5 == 0 ? static_cast<std::int16_t>(random() % 320) : 319;
        max_pixel_y = round % 7 == 0 ? static_cast<std::int16_t>(random() % 200) : 199;
        const int centre_x = static_cast<int>(random() % 400) - 40, centre_y = static_cast<int>(random() % 280) - 40;
        for (int c = 0; c < 4; ++c) {
            const auto place = [&](int centre) {
                const long value = centre + static_cast<long>(random() % static_cast<unsigned>(spread)) - spread / 2;
                return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
            };
            facet.corner_x[c] = place(centre_x);
            facet.corner_y[c] = place(centre_y);
        }
        facet.shade = static_cast<std::int16_t>(random() % 64);
        const Facet corners = facet;
        std::copy(pattern.begin(), pattern.end(), memory);
        fill_facet_by_rows();
        outline_facet();
        const std::vector<std::uint8_t> ours(memory, memory + pc::screen_bytes);
        std::copy(pattern.begin(), pattern.end(), memory);
        facet = corners;
        fill_facet();
        outline_facet();
        const std::vector<std::uint8_t> plain(memory, memory + pc::screen_bytes);
        const auto where = [&] {
            return ::testing::Message() << "round " << round << ": " << corners.corner_x[0] << "," << corners.corner_y[0]
                                        << " " << corners.corner_x[1] << "," << corners.corner_y[1] << " "
                                        << corners.corner_x[2] << "," << corners.corner_y[2] << " "
                                        << corners.corner_x[3] << "," << corners.corner_y[3];
        };
        ASSERT_EQ(ours, plain) << where();
        // The outline alone, where the corners allow it.
        std::copy(pattern.begin(), pattern.end(), memory);
        facet = corners;
        if (!outline_facet_on_screen()) {
            EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), memory)) << "a refused outline draws nothing";
            continue;
        }
        const std::vector<std::uint8_t> outline(memory, memory + pc::screen_bytes);
        std::copy(pattern.begin(), pattern.end(), memory);
        outline_facet();
        ASSERT_EQ(outline, std::vector<std::uint8_t>(memory, memory + pc::screen_bytes)) << where();
        ++outlined;
    }
    EXPECT_GT(outlined, 1000);
}

TEST_F(SmallFacets, SegmentsDrawAsThePlainRoutines)
{
    // Facets whose corners meet in two pairs, either pairing, as the cells
    // of grids finer than the pixels are: every slope, odd and even runs
    // (where the line back may differ from the line there), a point, and
    // ends on and beyond the edges of smaller program screens.
    std::mt19937_64 random(5);
    int drawn = 0;
    for (int round = 0; round < 4000; ++round) {
        max_pixel_x = round % 3 == 0 ? static_cast<std::int16_t>(random() % 320) : 319;
        max_pixel_y = round % 5 == 0 ? static_cast<std::int16_t>(random() % 200) : 199;
        const int spread = std::array{1, 3, 20, 120, 330}[round % 5];
        const int px = static_cast<int>(random() % 330) - 5, py = static_cast<int>(random() % 210) - 5;
        const int qx = px + static_cast<int>(random() % (2 * spread + 1)) - spread;
        const int qy = py + static_cast<int>(random() % (2 * spread + 1)) - spread;
        const bool on = px >= 0 && py >= 0 && qx >= 0 && qy >= 0 && px <= max_pixel_x && qx <= max_pixel_x &&
                        py <= max_pixel_y && qy <= max_pixel_y;
        const int shade = static_cast<int>(random() % 64);
        const bool taken = round % 2 == 0 ? check({px, py, px, py, qx, qy, qx, qy}, shade, draw_segment_facet)
                                          : check({px, py, qx, qy, qx, qy, px, py}, shade, draw_segment_facet);
        ASSERT_EQ(taken, on) << px << "," << py << " " << qx << "," << qy;
        drawn += taken;
        if (HasFailure()) return;
    }
    // Corners that do not meet in pairs go another way.
    EXPECT_FALSE(check({10, 10, 10, 10, 50, 20, 50, 21}, 3, draw_segment_facet));
    EXPECT_FALSE(check({10, 10, 50, 20, 10, 10, 50, 20}, 3, draw_segment_facet));
    EXPECT_GT(drawn, 1000);
}

TEST_F(SmallFacets, OnlyTheProgramsScreenCounts)
{
    // A program screen smaller than the machine's: corners beyond it take
    // the plain way, which clips to it.
    max_pixel_x = 100;
    max_pixel_y = 50;
    EXPECT_FALSE(check({98, 10, 101, 10, 101, 14, 98, 14}, 9));
    EXPECT_FALSE(check({10, 48, 14, 48, 14, 51, 10, 51}, 9));
    EXPECT_TRUE(check({96, 44, 100, 44, 100, 50, 96, 50}, 9));
}

} // namespace
