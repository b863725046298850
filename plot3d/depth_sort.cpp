// The third phase of a view: the grid points in painting order, farthest
// first, by an in-place heap sort.  The sort is not stable, and the order it
// leaves equal distances in decides which cell is painted last, so the steps
// below are kept exactly as they are.
//
// A faster sort runs first and is kept only when it can show that it gives
// the heap sort's result: see sort_distinct_keys.
#include <cstdint>
#include <limits>

#include "plot3d/depth_sort.h"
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

void heap_sort_by_distance()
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

namespace {

// The most points the dialogue lets a grid have.
constexpr int fast_capacity = 8192;

struct SortedEntry {
    double key;
    std::int16_t i;
    std::int16_t j;
};

SortedEntry sorted[fast_capacity];
// Four buckets an entry, so that few share one.
constexpr int buckets_per_entry = 2;
std::uint16_t bucket_of[fast_capacity];
int bucket_start[buckets_per_entry * fast_capacity + 1];

// Past this many moves of the insertion sort the keys are bunched too
// tightly for the buckets, and the heap sort is quicker.
constexpr int moves_per_entry = 8;

} // namespace

// Why the result is the heap sort's: the heap sort leaves the entries in
// an order of non-increasing keys.  When every key differs from the next
// (no tie, no -0 beside +0, no NaN, as the final check shows, since a chain
// of strict > has none of them), there is only one such order, so the two
// sorts agree entry for entry.  Until that check has passed the grid's
// arrays are not touched; a failed check leaves them for the heap sort.
//
// The sort itself: buckets over the keys' range, from the
// largest key down, then an insertion sort.  fl(hi - key) * scale never
// decreases as the key decreases (rounding keeps order), so a larger key
// never lands in a later bucket, and the insertion sort only has to order
// keys within a bucket.
bool sort_distinct_keys()
{
    const int n = grid_points();
    if (n < 2 || n > fast_capacity) return false;
    const double* key = surface_grid.sort_key;
    double lo = key[0], hi = key[0];
    bool numbers = true;
    for (int k = 0; k < n; ++k) {
        const double value = key[k];
        numbers &= value == value;
        lo = value < lo ? value : lo;
        hi = value > hi ? value : hi;
    }
    const double range = hi - lo;
    const double huge = std::numeric_limits<double>::max();
    if (!numbers || !(range > 0.0) || !(range <= huge)) return false;
    const int buckets = buckets_per_entry * n;
    const double scale = (buckets - 1) / range;
    if (!(scale <= huge)) return false;

    // Counting sort by bucket; (hi - key) * scale lies in 0..buckets - 1 up
    // to rounding, and the bound keeps a rounded-up last bucket in range.
    for (int b = 0; b <= buckets; ++b) bucket_start[b] = 0;
    for (int k = 0; k < n; ++k) {
        int b = static_cast<int>((hi - key[k]) * scale);
        b = b < buckets - 1 ? b : buckets - 1;
        bucket_of[k] = static_cast<std::uint16_t>(b);
        ++bucket_start[b + 1];
    }
    for (int b = 0; b < buckets; ++b) bucket_start[b + 1] += bucket_start[b];
    for (int k = 0; k < n; ++k)
        sorted[bucket_start[bucket_of[k]]++] = {key[k], surface_grid.sort_i[k], surface_grid.sort_j[k]};

    // Insertion sort, largest key first; equal keys are left as they are
    // and fail the check below.
    int moves_left = moves_per_entry * n;
    for (int m = 1; m < n; ++m) {
        const SortedEntry entry = sorted[m];
        int p = m;
        while (p > 0 && sorted[p - 1].key < entry.key) {
            sorted[p] = sorted[p - 1];
            --p;
        }
        moves_left -= m - p;
        if (moves_left < 0) return false;
        sorted[p] = entry;
    }

    for (int m = 0; m + 1 < n; ++m)
        if (!(sorted[m].key > sorted[m + 1].key)) return false;
    for (int m = 0; m < n; ++m) {
        surface_grid.sort_key[m] = sorted[m].key;
        surface_grid.sort_i[m] = sorted[m].i;
        surface_grid.sort_j[m] = sorted[m].j;
    }
    return true;
}

void sort_by_distance()
{
    if (!sort_distinct_keys()) heap_sort_by_distance();
}
