// The depth sort's two ways, for tests and benchmarks: sort_by_distance
// (plot_state.h) tries the first and falls back to the second.
#pragma once

// Sorts the grid farthest first when every key differs from every other,
// and returns true; otherwise leaves the arrays as they are and returns
// false.
bool sort_distinct_keys();

// The heap sort, for any keys.
void heap_sort_by_distance();
