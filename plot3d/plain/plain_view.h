// The phases of a view written the plain way, one step at a time: the way
// the faster phases fall back to where theirs does not apply, the oracle
// that the tests hold them to, and the yardstick that the benchmarks time
// them against.  Each gives exactly the
// arrays, extents and screen of its phase in plot_state.h.
#pragma once

void plain_evaluate_grid();
void plain_adjust_perspective();
void plain_sort_by_distance();
void plain_draw_facets();
