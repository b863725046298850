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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::uint64_t unsorted_words[fast_capacity];
// Two zeros stand before the sorted words, so that the insertion sort needs
// no test for the start.
std::uint64_t word_store[fast_capacity + 2];
std::uint64_t* const sorted_words = word_store + 2;
// sort_i in the low half, sort_j in the high, by starting position.
std::uint32_t unsorted_ij[fast_capacity];
// Two buckets a point at most; counts and starts never pass fast_capacity,
// and the prefix sum reads whole groups of eight.
alignas(16) std::uint16_t bucket_start[2 * fast_capacity + 16];
double sorted_key[fast_capacity];
std::uint32_t sorted_ij[fast_capacity];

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

KeyRange key_range(const double* key, int n)
{
    double lo = key[0], hi = key[0];
    bool numbers = true;
    int k = 0;
#if defined(__SSE2__)
    // Two pairs of lanes each, so that the chains of minimum and maximum do
    // not wait on each other.  Which zero a minimum keeps does not matter:
    // the caller takes a zero for both.
    __m128d lo0 = _mm_set1_pd(lo), lo1 = lo0, hi0 = lo0, hi1 = lo0, unordered = _mm_setzero_pd();
    for (; k + 4 <= n; k += 4) {
        const __m128d a = _mm_loadu_pd(key + k), b = _mm_loadu_pd(key + k + 2);
        lo0 = _mm_min_pd(lo0, a);
        lo1 = _mm_min_pd(lo1, b);
        hi0 = _mm_max_pd(hi0, a);
        hi1 = _mm_max_pd(hi1, b);
        unordered = _mm_or_pd(unordered, _mm_or_pd(_mm_cmpunord_pd(a, a), _mm_cmpunord_pd(b, b)));
    }
    double lanes[4];
    _mm_storeu_pd(lanes, _mm_min_pd(lo0, lo1));
    _mm_storeu_pd(lanes + 2, _mm_max_pd(hi0, hi1));
    lo = lanes[0] < lanes[1] ? lanes[0] : lanes[1];
    hi = lanes[2] > lanes[3] ? lanes[2] : lanes[3];
    numbers = _mm_movemask_pd(unordered) == 0;
#endif
    for (; k < n; ++k) {
        const double value = key[k];
        numbers &= value == value;
        lo = value < lo ? value : lo;
        hi = value > hi ? value : hi;
    }
    return {lo, hi, numbers};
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

#if defined(__SSE2__)
// make_words for keys k and k + 1, positions in the lanes of position.
__m128i two_words(const double* key, __m128i high, __m128i dropped, __m128i position)
{
    const __m128i bits = _mm_castpd_si128(_mm_loadu_pd(key));
    // Each lane's sign spread over it: the high half's, shifted, twice.
    const __m128i negative = _mm_shuffle_epi32(_mm_srai_epi32(bits, 31), _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i ordered = _mm_xor_si128(bits, _mm_or_si128(negative, _mm_set1_epi64x(INT64_MIN)));
    return _mm_or_si128(_mm_slli_epi64(_mm_srl_epi64(_mm_sub_epi64(high, ordered), dropped), position_bits), position);
}
#endif

// Each entry's word: its key's distance below the largest key, less the
// dropped bits, over its starting position; and its sort_i and sort_j in
// one number.
void make_words(const WordLayout& layout, int n)
{
    const double* key = surface_grid.sort_key;
    const std::int16_t* sort_i = surface_grid.sort_i;
    const std::int16_t* sort_j = surface_grid.sort_j;
    int k = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi64x(static_cast<long long>(layout.high));
    const __m128i dropped = _mm_cvtsi32_si128(layout.dropped_bits);
    const __m128i two = _mm_set1_epi64x(2);
    __m128i position = _mm_set_epi64x(1, 0);
    for (; k + 8 <= n; k += 8) {
        for (int h = 0; h < 8; h += 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(unsorted_words + k + h), two_words(key + k + h, high, dropped, position));
            position = _mm_add_epi64(position, two);
        }
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sort_i + k));
        const __m128i j = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sort_j + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(unsorted_ij + k), _mm_unpacklo_epi16(i, j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(unsorted_ij + k + 4), _mm_unpackhi_epi16(i, j));
    }
#endif
    for (; k < n; ++k) {
        unsorted_words[k] = (layout.high - ordered_bits(key[k])) >> layout.dropped_bits << position_bits | static_cast<unsigned>(k);
        unsorted_ij[k] = static_cast<std::uint16_t>(sort_i[k]) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(sort_j[k])) << 16;
    }
}

// bucket_start[b] becomes the sum of the counts before it, which stand one
// place on (the count of bucket b - 1 at b).
void sum_bucket_counts(int buckets)
{
    int b = 0;
    unsigned sum = 0;
#if defined(__SSE2__)
    // Eight at a time: each lane adds the lanes before it in three shifted
    // adds, then the sum of every group before.
    __m128i carry = _mm_setzero_si128();
    for (; b + 8 <= buckets + 1; b += 8) {
        __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(bucket_start + b));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi16(x, carry);
        _mm_store_si128(reinterpret_cast<__m128i*>(bucket_start + b), x);
        carry = _mm_shufflehi_epi16(x, 0xFF);
        carry = _mm_unpackhi_epi64(carry, carry);
    }
    sum = static_cast<unsigned>(_mm_cvtsi128_si32(carry)) & 0xFFFF;
#endif
    for (; b <= buckets; ++b) {
        sum += bucket_start[b];
        bucket_start[b] = static_cast<std::uint16_t>(sum);
    }
}

// A counting sort of the words by their buckets.
void bucket_words(const WordLayout& layout, int n)
{
    const int shift = layout.bucket_shift;
    std::memset(bucket_start, 0, sizeof(std::uint16_t) * static_cast<std::size_t>(layout.buckets + 1));
    for (int k = 0; k < n; ++k) ++bucket_start[(unsorted_words[k] >> shift) + 1];
    sum_bucket_counts(layout.buckets);
    for (int k = 0; k < n; ++k) {
        const std::uint64_t word = unsorted_words[k];
        sorted_words[bucket_start[word >> shift]++] = word;
    }
}

// Moves words[m] down past every larger word before it, once the two words
// before it are stored; returns how many it passed.  Kept out of line: with
// it inline the compiler pairs the two stores and keeps the insertion
// sort's registers in a vector, which costs more than the call.
[[gnu::noinline]] int sink_word(std::uint64_t* words, int m, std::uint64_t before_last, std::uint64_t last)
{
    words[m - 2] = before_last;
    words[m - 1] = last;
    const std::uint64_t word = words[m];
    int p = m;
    while (words[p - 1] > word) {
        words[p] = words[p - 1];
        --p;
    }
    words[p] = word;
    return m - p;
}

// An insertion sort of the bucketed words, false after too many moves.  The
// last two words so far stay in registers (a, then b before it), and so
// does the one stored before them (c): a word no smaller than c takes one
// of the last three places, found with minimum and maximum in place of
// branches that would go either way; only a word below c takes the loop.
bool insertion_sort_words(int n)
{
    int moves_left = moves_per_entry * n;
    sorted_words[-2] = sorted_words[-1] = 0;
    std::uint64_t a = sorted_words[0], b = 0, c = 0;
    for (int m = 1; m < n; ++m) {
        const std::uint64_t word = sorted_words[m];
        if (c > word) {
            moves_left -= sink_word(sorted_words, m, b, a);
            if (moves_left < 0) return false;
            a = sorted_words[m];
            b = sorted_words[m - 1];
            c = sorted_words[m - 2];
            continue;
        }
        const std::uint64_t lowest = b < word ? b : word;
        const std::uint64_t a_or_word = a < word ? a : word;
        sorted_words[m - 2] = lowest;
        c = lowest;
        b = b > a_or_word ? b : a_or_word;
        a = a > word ? a : word;
    }
    sorted_words[n - 2] = b;
    sorted_words[n - 1] = a;
    return true;
}

// The entries in the words' order, true when every key is strictly smaller
// than the one before.
bool gather_sorted(int n)
{
    const double* key = surface_grid.sort_key;
    bool descending = true;
    double previous = key[sorted_words[0] & position_mask];
    sorted_key[0] = previous;
    sorted_ij[0] = unsorted_ij[sorted_words[0] & position_mask];
    for (int m = 1; m < n; ++m) {
        const auto position = static_cast<int>(sorted_words[m] & position_mask);
        const double value = key[position];
        sorted_key[m] = value;
        sorted_ij[m] = unsorted_ij[position];
        descending &= previous > value;
        previous = value;
    }
    return descending;
}

void write_sorted(int n)
{
    std::memcpy(surface_grid.sort_key, sorted_key, sizeof(double) * static_cast<std::size_t>(n));
    std::int16_t* sort_i = surface_grid.sort_i;
    std::int16_t* sort_j = surface_grid.sort_j;
    int m = 0;
#if defined(__SSE2__)
    for (; m + 8 <= n; m += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sorted_ij + m));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sorted_ij + m + 4));
        // Each half sign-extended to 32 bits, so that the packing, which
        // saturates, keeps it as it is.
        const __m128i i = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16), _mm_srai_epi32(_mm_slli_epi32(high, 16), 16));
        const __m128i j = _mm_packs_epi32(_mm_srai_epi32(low, 16), _mm_srai_epi32(high, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sort_i + m), i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sort_j + m), j);
    }
#endif
    for (; m < n; ++m) {
        sort_i[m] = static_cast<std::int16_t>(sorted_ij[m] & 0xFFFF);
        sort_j[m] = static_cast<std::int16_t>(sorted_ij[m] >> 16);
    }
}

} // namespace

// Why the result is the heap sort's: the heap sort leaves the entries in
// an order of non-increasing keys.  When every key is strictly larger than
// the next (no tie, no -0 beside +0, no NaN, since a chain of strict > has
// none of them), there is only one such order, so the two sorts agree entry
// for entry.  gather_sorted checks exactly that on the keys themselves, and
// only then are the grid's arrays written; a failed check leaves them for
// the heap sort.  How the order was found does not enter the proof.
//
// How it is found, so that the check passes whenever it can: each entry
// becomes one 64-bit word, its key's ordered_bits below the largest key's
// in the high bits and its starting position in the low.  Words in
// increasing order are keys in decreasing order: ordered_bits keeps the
// keys' order, so the distance below the largest never decreases as the
// key does, nor does it after dropping low bits.  A counting sort by the
// words' top bits puts the buckets in order, and an insertion sort orders
// each bucket.  Keys that differ only in the dropped bits (when the range
// needs more than 51) come out in position order, which the check refuses
// when it is the wrong one.
bool sort_distinct_keys()
{
    const int n = grid_points();
    if (n < 2 || n > fast_capacity) return false;
    WordLayout layout;
    if (!make_layout(key_range(surface_grid.sort_key, n), n, layout)) return false;
    make_words(layout, n);
    bucket_words(layout, n);
    if (!insertion_sort_words(n) || !gather_sorted(n)) return false;
    write_sorted(n);
    return true;
}

void sort_by_distance()
{
    if (!sort_distinct_keys()) heap_sort_by_distance();
}
