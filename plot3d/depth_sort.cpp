// The third phase of a view: the grid points in painting order, farthest
// first, by an in-place heap sort.  The sort is not stable, and the order it
// leaves equal distances in decides which cell is painted last, so the steps
// below are kept exactly as they are.
#include "plot3d/plot_state.h"

namespace {

struct Entry {
    double key;
    std::int16_t i;
    std::int16_t j;
};

Entry entry_at(int position)
{
    return {surface_grid.sort_key[position], surface_grid.sort_i[position], surface_grid.sort_j[position]};
}

void put_entry(int position, const Entry& entry)
{
    surface_grid.sort_key[position] = entry.key;
    surface_grid.sort_i[position] = entry.i;
    surface_grid.sort_j[position] = entry.j;
}

// The heap keeps its smallest key at the top; the held entry sinks from
// hole while a child has a strictly smaller key (the left child on a tie).
void sift_down(Entry held, int hole, int heap_last)
{
    const double* key = surface_grid.sort_key;
    for (;;) {
        int child = 2 * hole + 1;
        if (child > heap_last) break;
        // The right child when there is one, else the left against itself,
        // which is never smaller: the same choice as testing both, without
        // a branch that goes either way half the time.
        const int right = child + (child < heap_last);
        child += key[right] < key[child];
        if (key[child] >= held.key) break;
        put_entry(hole, entry_at(child));
        hole = child;
    }
    put_entry(hole, held);
}

} // namespace

void sort_by_distance()
{
    int build_index = grid_points() / 2;
    int heap_last = grid_points() - 1;
    Entry held = entry_at(0);
    while (heap_last > 0) {
        if (build_index > 0) {
            --build_index;
            held = entry_at(build_index);
        } else {
            // The smallest key moves to the end of the shrinking heap.
            held = entry_at(heap_last);
            put_entry(heap_last, entry_at(0));
            --heap_last;
            if (heap_last == 0) break;
        }
        sift_down(held, build_index, heap_last);
    }
    put_entry(0, held);
}
