// The phases of a view written the plain way, one step at a time, as the
// oracle that the tests hold the program's faster phases to and the
// yardstick that the benchmarks time them against.  Each gives exactly the
// arrays, extents and screen of its phase in plot_state.h.
#pragma once

void plain_evaluate_grid();
void plain_adjust_perspective();
void plain_sort_by_distance();
void plain_draw_facets();
