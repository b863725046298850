/*
 * Checks that sort_by_distance puts the keys in the shared surface_grid in descending order and
 * carries both index arrays along. Small key sets go through sorted_order, which tags the entries,
 * sorts them and reads the tags back. A full view is first evaluated and put in perspective, since
 * the sort works on what those phases leave.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plot_fixture.h"

namespace {

// Sorts the keys, each entry tagged by its starting position in sort_i,
// and returns the starting positions in their final order.
std::vector<int> sorted_order(const std::vector<double>& keys)
{
    GridStorage storage;
    set_up_grid(storage, static_cast<int>(keys.size()), 1);
    for (std::size_t m = 0; m < keys.size(); ++m) {
        surface_grid.sort_key[m] = keys[m];
        surface_grid.sort_i[m] = static_cast<std::int16_t>(m);
        surface_grid.sort_j[m] = static_cast<std::int16_t>(100 + m);
    }
    sort_by_distance();
    std::vector<int> order;
    for (std::size_t m = 0; m < keys.size(); ++m) {
        const int from = surface_grid.sort_i[m];
        EXPECT_EQ(surface_grid.sort_j[m], 100 + from) << "the indices move together";
        EXPECT_EQ(surface_grid.sort_key[m], keys[static_cast<std::size_t>(from)]) << "each key keeps its indices";
        order.push_back(from);
    }
    return order;
}

// Ties follow no simple rule: two equal keys end as 1, 0 but six end as 1, 2, 3, 4, 5, 0. The
// table pins the exact permutation, so a different sort that is also correctly descending can fail
// here.
TEST(SortByDistance, LeavesTiesInTheOrderItsStepsGive)
{
    const struct {
        std::vector<double> keys;
        std::vector<int> order;
    } cases[] = {
        {{1, 2, 3, 4}, {3, 2, 1, 0}},
        {{4, 3, 2, 1}, {0, 1, 2, 3}},
        {{1, 1, 2, 2}, {3, 2, 1, 0}},
        {{2, 2, 1, 1}, {0, 1, 2, 3}},
        {{3, 1, 3, 2, 3}, {4, 2, 0, 3, 1}},
        {{5, 5, 5, 5, 5, 5}, {1, 2, 3, 4, 5, 0}},
        {{7, 7}, {1, 0}},
        {{1, 2}, {1, 0}},
        {{2, 1}, {0, 1}},
        {{9}, {0}},
        // Long enough for sifts of several levels.
        {{5, 5, 5, 5, 5, 5, 5, 5}, {1, 2, 3, 4, 5, 6, 7, 0}},
        {{1, 1, 2, 2, 1, 1, 2, 2, 1}, {6, 2, 3, 7, 5, 4, 8, 1, 0}},
        {{3, 1, 3, 2, 3, 1, 3, 2, 3, 1, 3, 2, 3, 1, 3}, {10, 4, 2, 0, 12, 6, 14, 8, 11, 7, 3, 13, 5, 9, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted_order(c.keys), c.order) << ::testing::PrintToString(c.keys);
}

TEST(SortByDistance, OrdersAWholeViewFarthestFirst)
{
    GridStorage storage;
    set_up_view(storage, {-1, 1, -1, 1, 64, 128}, {30, 45});
    evaluate_grid();
    adjust_perspective();
    sort_by_distance();
    const int n = grid_points();
    EXPECT_TRUE(std::is_sorted(surface_grid.sort_key, surface_grid.sort_key + n, std::greater<>()));
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (int m = 0; m < n; ++m) {
        // The index i * 128 + j is the point's place in the unsorted arrays, 0 to 8191 for 64 x
        // 128. With n entries, no repeat means no point was lost.
        const int k = surface_grid.sort_i[m] * 128 + surface_grid.sort_j[m];
        ASSERT_FALSE(seen[static_cast<std::size_t>(k)]);
        seen[static_cast<std::size_t>(k)] = true;
        EXPECT_EQ(surface_grid.depth[k], surface_grid.sort_key[m]);
    }
}

} // namespace
