// The third phase of a view: the grid points in painting order, farthest
// first, by an in-place heap sort.  The sort is not stable, and the order it
// leaves equal distances in decides which cell is painted last, so the steps
// below are kept exactly as they are.
//
// A faster sort runs first and is kept only when it can show that it gives
// the heap sort's result: see sort_distinct_keys.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "plot3d/depth_sort.h"
#include "plot3d/lanes.h"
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

// The most points the dialogue lets a grid have, and the low bits of a sort
// word that hold an entry's starting position among them.
constexpr int fast_capacity = 8192;
constexpr int position_bits = 13;
static_assert(fast_capacity == 1 << position_bits);
constexpr std::uint64_t position_mask = fast_capacity - 1;
constexpr int word_key_bits = 64 - position_bits;

// Past this many moves of the insertion sort the keys are bunched too
// tightly for the buckets, and the heap sort is quicker.
constexpr int moves_per_entry = 8;

// How the keys become sort words and buckets; see make_layout.
struct WordLayout {
    std::uint64_t high;   // the largest key's ordered_bits
    int dropped_bits;     // low bits of a key's distance below it that the word cannot hold
    int bucket_shift;     // a word's bucket is word >> bucket_shift
    int buckets;
};

// The words by starting position.
std::uint64_t unsorted_words[fast_capacity];
// The starting positions in bucket order.
std::uint16_t bucketed_positions[fast_capacity];
// Two buckets a point at most; counts and starts never pass fast_capacity,
// and the prefix sum reads whole groups of eight.
alignas(16) std::uint16_t bucket_start[2 * fast_capacity + 16];
// The words and the entries in sorted order.  Two zeros stand before the
// words, so that the insertion sort needs no test for the start.
std::uint64_t word_store[fast_capacity + 2];
std::uint64_t* const sorted_words = word_store + 2;
// Two places before the gathered entries too, for the first steps, which
// gather the zeros.
double key_store[fast_capacity + 2];
double* const sorted_key = key_store + 2;
std::int16_t i_store[fast_capacity + 2];
std::int16_t* const sorted_i = i_store + 2;
std::int16_t j_store[fast_capacity + 2];
std::int16_t* const sorted_j = j_store + 2;

// A double's bits as an unsigned number that orders as the doubles do, for
// every double but NaN: a negative one has every bit flipped, so that a
// larger magnitude is a smaller number; any other has its sign bit set,
// which puts it above every negative one.  -0 and +0 become neighbours, the
// one pair of different numbers for equal doubles.
std::uint64_t ordered_bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto negative = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
    return bits ^ (negative | std::uint64_t{1} << 63);
}

struct KeyRange {
    double lo;
    double hi;
    bool numbers; // no NaN; lo and hi mean nothing otherwise
};

// The passes over the keys take them four at a time with AVX2 where the
// processor has it (wide), else two at a time (pairs), each written once
// as a template over the lanes, and the scalar loop takes the rest.  Each way finds the same numbers: the words are the same
// integer operations lane by lane, the check the same comparisons, and the
// smallest and largest key the same numbers whichever order a minimum or
// maximum meets the keys in, but for the zero a minimum keeps, which
// make_layout makes no matter, and NaN, which only clears numbers.

#if defined(PLOT3D_LANES)
// key_range for keys 0 .. k - 1, k the most whole groups of two lanes' worth,
// in two sets of lanes so that the chains of minimum and maximum do not wait
// on each other; range holds key 0 on the way in.  Returns k.
template <typename V>
int key_range_lanes(const double* key, int n, KeyRange& range)
{
    constexpr int group = 2 * lanes<V>;
    V lo0 = splat<V>(range.lo), lo1 = lo0, hi0 = lo0, hi1 = lo0;
    using Bits = decltype(lo0 < lo0);
    Bits unordered = Bits{};
    int k = 0;
    for (; k + group <= n; k += group) {
        const V a = load<V>(key + k), b = load<V>(key + k + lanes<V>);
        lo0 = lo0 < a ? lo0 : a;
        lo1 = lo1 < b ? lo1 : b;
        hi0 = hi0 > a ? hi0 : a;
        hi1 = hi1 > b ? hi1 : b;
        unordered |= (a != a) | (b != b);
    }
    const V lo = lo0 < lo1 ? lo0 : lo1, hi = hi0 > hi1 ? hi0 : hi1;
    bool numbers = true;
    for (int l = 0; l < lanes<V>; ++l) {
        range.lo = lo[l] < range.lo ? lo[l] : range.lo;
        range.hi = hi[l] > range.hi ? hi[l] : range.hi;
        numbers &= unordered[l] == 0;
    }
    range.numbers = numbers;
    return k;
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int key_range_wide(const double* key, int n, KeyRange& range)
{
    return key_range_lanes<Quad>(key, n, range);
}
#endif

// The smallest and the largest key.  Which zero a minimum keeps does not
// matter: make_layout takes a zero for both.
KeyRange key_range(const double* key, int n)
{
    KeyRange range{key[0], key[0], true};
    int k = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) k = key_range_wide(key, n, range);
#endif
#if defined(PLOT3D_LANES)
    if (k == 0) k = key_range_lanes<Pair>(key, n, range);
#endif
    for (; k < n; ++k) {
        const double value = key[k];
        range.numbers &= value == value;
        range.lo = value < range.lo ? value : range.lo;
        range.hi = value > range.hi ? value : range.hi;
    }
    return range;
}

// False when the keys hold a NaN or are all one number.
bool make_layout(const KeyRange& range, int n, WordLayout& layout)
{
    if (!range.numbers) return false;
    // Every key's ordered_bits lies between these, a zero among the keys
    // being either zero.
    const std::uint64_t low = ordered_bits(range.lo == 0.0 ? -0.0 : range.lo);
    const std::uint64_t high = ordered_bits(range.hi == 0.0 ? 0.0 : range.hi);
    const std::uint64_t spread = high - low;
    if (spread == 0) return false;
    const int spread_bits = static_cast<int>(std::bit_width(spread));
    const int bucket_bits = static_cast<int>(std::bit_width(static_cast<unsigned>(n - 1))) + 1;
    // A distance below high has spread_bits bits; its top bucket_bits bits
    // are the bucket (as a word's bits from bucket_shift up).
    layout.high = high;
    layout.dropped_bits = std::max(0, spread_bits - word_key_bits);
    layout.bucket_shift = position_bits + std::max(0, spread_bits - bucket_bits) - layout.dropped_bits;
    layout.buckets = static_cast<int>((spread >> layout.dropped_bits << position_bits) >> layout.bucket_shift) + 1;
    return true;
}

// The word of key k, whose position is k: its key's distance below the
// largest key, less the dropped bits, over k.
std::uint64_t word_of(const WordLayout& layout, double key, int k)
{
    return (layout.high - ordered_bits(key)) >> layout.dropped_bits << position_bits | static_cast<unsigned>(k);
}

#if defined(PLOT3D_LANES)
// make_words for keys 0 .. k - 1, k the most whole groups of eight, a
// register of words W at a time; returns k.  Each lane does word_of's
// integer operations, the sign spread over a lane as 0 - (bits >> 63).
template <typename W>
int make_words_lanes(const WordLayout& layout, int n)
{
    constexpr int count = sizeof(W) / sizeof(std::uint64_t);
    const W high = W{} + layout.high;
    const W sign_bit = W{} + (std::uint64_t{1} << 63);
    W position;
    for (int l = 0; l < count; ++l) position[l] = static_cast<std::uint64_t>(l);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        for (int h = k; h < k + 8; h += count) {
            W bits;
            std::memcpy(&bits, surface_grid.sort_key + h, sizeof bits);
            const W negative = W{} - (bits >> 63);
            const W ordered = bits ^ (negative | sign_bit);
            const W word = (high - ordered) >> layout.dropped_bits << position_bits | position;
            std::memcpy(unsorted_words + h, &word, sizeof word);
            position += count;
        }
    }
    return k;
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int make_words_wide(const WordLayout& layout, int n)
{
    return make_words_lanes<QuadWords>(layout, n);
}
#endif

// Each entry's word, by its starting position.
void make_words(const WordLayout& layout, int n)
{
    int k = 0;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) k = make_words_wide(layout, n);
#endif
#if defined(PLOT3D_LANES)
    if (k == 0) k = make_words_lanes<PairWords>(layout, n);
#endif
    for (; k < n; ++k) unsorted_words[k] = word_of(layout, surface_grid.sort_key[k], k);
}

// bucket_start[b] becomes the sum of the counts before it, which stand one
// place on (the count of bucket b - 1 at b).
void sum_bucket_counts(int buckets)
{
    int b = 0;
    unsigned sum = 0;
#if defined(__SSE2__)
    // Eight at a time: each lane adds the lanes before it in three shifted
    // adds, then the sum of every group before, which grows by the group's
    // last lane, spread over all eight, in one add a group.
    __m128i carry = _mm_setzero_si128();
    for (; b + 8 <= buckets + 1; b += 8) {
        __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(bucket_start + b));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(bucket_start + b), _mm_add_epi16(x, carry));
        const __m128i last = _mm_shufflehi_epi16(x, 0xFF);
        carry = _mm_add_epi16(carry, _mm_unpackhi_epi64(last, last));
    }
    sum = static_cast<unsigned>(_mm_cvtsi128_si32(carry)) & 0xFFFF;
#endif
    for (; b <= buckets; ++b) {
        sum += bucket_start[b];
        bucket_start[b] = static_cast<std::uint16_t>(sum);
    }
}

// A counting sort of the starting positions by their words' buckets: two
// bytes an entry go to the scattered places, where the words would be
// eight; the insertion sort reads the words through them.
void bucket_positions(const WordLayout& layout, int n)
{
    const int shift = layout.bucket_shift;
    std::memset(bucket_start, 0, sizeof(std::uint16_t) * static_cast<std::size_t>(layout.buckets + 1));
    // Unrolled four times, the loops' own counting and tests weigh less
    // beside the work on each entry: measured a few per cent quicker.
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) ++bucket_start[(unsorted_words[k] >> shift) + 1];
    sum_bucket_counts(layout.buckets);
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) bucketed_positions[bucket_start[unsorted_words[k] >> shift]++] = static_cast<std::uint16_t>(k);
}

// Moves word down from words[m] past every larger word before it, once the
// two words before it are stored; returns how many it passed.  Kept out of
// line: with it inline the compiler pairs the two stores and keeps the
// insertion sort's registers in a vector, which costs more than the call.
[[gnu::noinline]] int sink_word(std::uint64_t* words, int m, std::uint64_t before_last, std::uint64_t last, std::uint64_t word)
{
    words[m - 2] = before_last;
    words[m - 1] = last;
    int p = m;
    while (words[p - 1] > word) {
        words[p] = words[p - 1];
        --p;
    }
    words[p] = word;
    return m - p;
}

// Entries first .. last in the sorted words' order, each from the starting
// position in its word's low bits.
void gather_entries(int first, int last)
{
    for (int m = first; m <= last; ++m) {
        const auto position = static_cast<unsigned>(sorted_words[m] & position_mask);
        sorted_key[m] = surface_grid.sort_key[position];
        sorted_i[m] = surface_grid.sort_i[position];
        sorted_j[m] = surface_grid.sort_j[position];
    }
}

// An insertion sort of the words in bucket order into sorted_words, and the
// entries gathered in that order; false after too many moves.  The last two
// words so far stay in registers (a, then b before it), and so does the one
// stored before them (c): a word no smaller than c takes one of the last
// three places, found with minimum and maximum in place of branches that
// would go either way; only a word below c takes the loop.  Each stored
// word's entry is gathered at once, and gathered again wherever the loop
// moves it, so that at the end every entry is its word's.
bool sort_and_gather(int n)
{
    const double* key = surface_grid.sort_key;
    const std::int16_t* sort_i = surface_grid.sort_i;
    const std::int16_t* sort_j = surface_grid.sort_j;
    int moves_left = moves_per_entry * n;
    sorted_words[-2] = sorted_words[-1] = 0;
    std::uint64_t a = unsorted_words[bucketed_positions[0]], b = 0, c = 0;
    for (int m = 1; m < n; ++m) {
        const std::uint64_t word = unsorted_words[bucketed_positions[m]];
        if (c > word) {
            // The word passes c, at m - 3, so the moved words start there
            // or lower.
            const int moved = sink_word(sorted_words, m, b, a, word);
            moves_left -= moved;
            if (moves_left < 0) return false;
            gather_entries(m - moved, m - 2);
            a = sorted_words[m];
            b = sorted_words[m - 1];
            c = sorted_words[m - 2];
            continue;
        }
        const std::uint64_t lowest = b < word ? b : word;
        const std::uint64_t a_or_word = a < word ? a : word;
        sorted_words[m - 2] = lowest;
        const auto position = static_cast<unsigned>(lowest & position_mask);
        sorted_key[m - 2] = key[position];
        sorted_i[m - 2] = sort_i[position];
        sorted_j[m - 2] = sort_j[position];
        c = lowest;
        b = b > a_or_word ? b : a_or_word;
        a = a > word ? a : word;
    }
    sorted_words[n - 2] = b;
    sorted_words[n - 1] = a;
    gather_entries(n - 2, n - 1);
    return true;
}

#if defined(PLOT3D_LANES)
// strictly_descending for the neighbours ending at keys 1 .. m - 1, a
// lane's worth of pairs at a time; returns m.  A pair is out of order
// unless the first is greater, NaN on either side included.
template <typename V>
int strictly_descending_lanes(const double* key, int n, bool& descending)
{
    using Bits = decltype(splat<V>(0.0) < splat<V>(0.0));
    Bits in_order = ~Bits{};
    int m = 1;
    for (; m + lanes<V> <= n; m += lanes<V>) in_order &= load<V>(key + m - 1) > load<V>(key + m);
    for (int l = 0; l < lanes<V>; ++l) descending &= in_order[l] != 0;
    return m;
}
#endif

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"), flatten)) int strictly_descending_wide(const double* key, int n, bool& descending)
{
    return strictly_descending_lanes<Quad>(key, n, descending);
}
#endif

// True when every key is strictly smaller than the one before.
bool strictly_descending(const double* key, int n)
{
    bool descending = true;
    int m = 1;
#if defined(PLOT3D_WIDE_LANES)
    if (use_wide_lanes()) m = strictly_descending_wide(key, n, descending);
#endif
#if defined(PLOT3D_LANES)
    if (m == 1) m = strictly_descending_lanes<Pair>(key, n, descending);
#endif
    for (; m < n; ++m) descending &= key[m - 1] > key[m];
    return descending;
}

void write_sorted(int n)
{
    const auto count = static_cast<std::size_t>(n);
    std::memcpy(surface_grid.sort_key, sorted_key, sizeof(double) * count);
    std::memcpy(surface_grid.sort_i, sorted_i, sizeof(std::int16_t) * count);
    std::memcpy(surface_grid.sort_j, sorted_j, sizeof(std::int16_t) * count);
}

} // namespace

// Why the result is the heap sort's: the heap sort leaves the entries in
// an order of non-increasing keys.  When every key is strictly larger than
// the next (no tie, no -0 beside +0, no NaN, since a chain of strict > has
// none of them), there is only one such order, so the two sorts agree entry
// for entry.  strictly_descending checks exactly that on the gathered keys
// themselves, and only then are the grid's arrays written; a failed check
// leaves them for the heap sort.  Each gathered entry is some entry's key,
// sort_i and sort_j together, and n keys each smaller than the one before
// are n different keys, so no entry can be gathered twice or missed.  How
// the order was found does not enter the proof.
//
// How it is found, so that the check passes whenever it can: each entry
// becomes one 64-bit word, its key's ordered_bits below the largest key's
// in the high bits and its starting position in the low.  Words in
// increasing order are keys in decreasing order: ordered_bits keeps the
// keys' order, so the distance below the largest never decreases as the
// key does, nor does it after dropping low bits.  A counting sort of the
// positions by the words' top bits puts the buckets in order, and an
// insertion sort of the words read in that order orders each bucket, the
// entries gathered behind it.  Keys that differ only in the dropped bits
// (when the range needs more than 51) come out in position order, which the
// check refuses when it is the wrong one.
bool sort_distinct_keys()
{
    const int n = grid_points();
    if (n < 2 || n > fast_capacity) return false;
    WordLayout layout;
    if (!make_layout(key_range(surface_grid.sort_key, n), n, layout)) return false;
    make_words(layout, n);
    bucket_positions(layout, n);
    if (!sort_and_gather(n) || !strictly_descending(sorted_key, n)) return false;
    write_sorted(n);
    return true;
}

void sort_by_distance()
{
    if (!sort_distinct_keys()) heap_sort_by_distance();
}
