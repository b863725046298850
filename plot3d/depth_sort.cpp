// The third phase of a view: the grid points in painting order, farthest
// first, by an in-place heap sort.  The sort is not stable, and the order it
// leaves equal distances in decides which cell is painted last, so the steps
// below are kept exactly as they are.
#include <cstdint>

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
//
// Each step's choice of child waits for the keys of the step before, so
// while the hole has all four grandchildren two steps are taken at once:
// the three comparisons that can choose their children are made side by
// side, before either step, and each step then uses the one it would have
// made itself.  They read only keys below the hole, which neither step
// moves, so the choices, the stops and the moves are those of one step at
// a time; the comparisons no step uses have no effect.
void sift_down(Entry held, int hole, int heap_last)
{
    const double* key = surface_grid.sort_key;
    while (4LL * hole + 6 <= heap_last) {
        const int child = 2 * hole + 1;
        const int grandchild = 2 * child + 1;
        // Ones and bits, not branches: either child is as likely as the other.
        const int right = key[child + 1] < key[child];
        const int right_below = (key[grandchild + 1] < key[grandchild]) |
                                ((key[grandchild + 3] < key[grandchild + 2]) << 1);
        const int first = child + right;
        const int second = 2 * first + 1 + ((right_below >> right) & 1);
        if (key[first] >= held.key) {
            put_entry(hole, held);
            return;
        }
        put_entry(hole, entry_at(first));
        hole = first;
        if (key[second] >= held.key) {
            put_entry(hole, held);
            return;
        }
        put_entry(hole, entry_at(second));
        hole = second;
    }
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
