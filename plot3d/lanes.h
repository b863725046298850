// Lanes of doubles for the per-point passes of a view, and of 16-bit
// integers for describing cells: two (eight) at a time with SSE2, which
// every x86-64 processor has, or WebAssembly's SIMD, and four (sixteen) at
// a time with AVX2 where the processor has it, chosen when the program runs
// (lane_tier).
//
// The passes are written once, as function templates over the lane type
// (GCC's vector extensions: + - * / and comparisons act lane by lane, and
// c ? a : b selects lane by lane), and each lane does the IEEE operations
// of the scalar code in its order.  A wide pass is a template called from a
// function marked target("avx2") and flatten, so that everything it calls is
// compiled for AVX2 inside it.  AVX2 does not bring fused multiply-add with
// it (that is a separate target, never asked for), and the build forbids
// contraction anyway.
#pragma once

#if defined(__SSE2__)
#define PLOT3D_LANES 1
#include <immintrin.h>

#include <cstdint>
#include <cstring>

// Only a compiler that optimizes inlines what flatten asks for.  Without
// it a template would stay a function of its own, compiled without AVX2,
// and take the 256-bit vectors that the AVX2 helpers return otherwise than
// they give them: wrong numbers.  So a build without optimization (-O0)
// keeps to the SSE2 ways.
#if defined(__x86_64__) && defined(__OPTIMIZE__)
#define PLOT3D_WIDE_LANES 1
// The small facets' rows written with AVX-512's byte-masked stores.
#define PLOT3D_MASKED_ROWS 1
#endif

// The instruction sets the fast ways are built for, narrowest first: two
// lanes of doubles and eight of 16 bits with WebAssembly's SIMD (through
// the SSE2 headers) or SSE2, which every x86-64 processor has; four and
// sixteen with AVX2; and the small facets' rows written with AVX-512's
// byte-masked stores, where AVX2 blends them.  Every fast step asks
// lane_tier() which way to take, and nothing else does.
enum class LaneTier { wasm_simd, sse2, avx2, avx512 };

// The widest tier the build and the processor offer.
inline LaneTier best_lane_tier()
{
#if defined(__wasm_simd128__)
    return LaneTier::wasm_simd;
#elif defined(PLOT3D_WIDE_LANES)
    static const LaneTier best = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
                                     ? LaneTier::avx512
                                     : __builtin_cpu_supports("avx2") ? LaneTier::avx2 : LaneTier::sse2;
    return best;
#else
    return LaneTier::sse2;
#endif
}

// The widest tier the program may take: tests lower it to try each tier
// alone on a processor that has a wider one.
inline LaneTier lane_tier_limit = LaneTier::avx512;

inline LaneTier lane_tier()
{
    const LaneTier best = best_lane_tier();
    return best < lane_tier_limit ? best : lane_tier_limit;
}

inline bool use_wide_lanes() { return lane_tier() >= LaneTier::avx2; }

inline bool use_masked_rows()
{
#if defined(PLOT3D_MASKED_ROWS)
    return lane_tier() >= LaneTier::avx512;
#else
    return false;
#endif
}

namespace {

using Pair = __m128d;
// Lanes of 64-bit words beside the doubles, as GCC's vector extensions.
using PairWords = std::uint64_t __attribute__((vector_size(16)));
#if defined(PLOT3D_WIDE_LANES)
using Quad = __m256d;
using QuadWords = std::uint64_t __attribute__((vector_size(32)));
#endif

template <typename V>
constexpr int lanes = sizeof(V) / sizeof(double);

template <typename V>
inline V load(const double* from)
{
    V value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <typename V>
inline void store(double* to, V value)
{
    std::memcpy(to, &value, sizeof value);
}

// Every lane the same value (not 0 + value, which would turn -0 into +0).
template <typename V>
inline V splat(double value)
{
    V all;
    for (int l = 0; l < lanes<V>; ++l) all[l] = value;
    return all;
}

// fabs: only the sign bit cleared, lane by lane.
template <typename V>
inline V magnitude(V value)
{
    // The compiler's own bit cast: the WebAssembly build's library has no
    // std::bit_cast.
    using Bits = decltype(value < value);
    const Bits sign = __builtin_bit_cast(Bits, splat<V>(-0.0));
    return __builtin_bit_cast(V, __builtin_bit_cast(Bits, value) & ~sign);
}

// truncate_to_int16's tests, lane by lane, still as reals: NaN to 0, below
// -32768 to -32768, above 32767 to 32767, the rest as they are; truncation
// toward zero of the result is then the function's value.
template <typename V>
inline V clamp_for_int16(V value)
{
    const V lowest = splat<V>(-32768.0), highest = splat<V>(32767.0);
    V clamped = value > lowest ? value : lowest;
    clamped = clamped < highest ? clamped : highest;
    return value == value ? clamped : splat<V>(0.0);
}

inline Pair square_root(Pair value) { return _mm_sqrt_pd(value); }

// Lanes that clamp_for_int16 gave, truncated to 32-bit integers in the
// low lanes.  WebAssembly's SSE2 header works the instruction out a lane
// at a time through lrint; there WebAssembly's own saturating conversion
// of both lanes, which truncates toward zero as the instruction does for
// every value in the 32-bit range (and clamp_for_int16's are), takes its
// place.
inline __m128i truncate_lanes(Pair value)
{
#if defined(__wasm_simd128__)
    return wasm_i32x4_trunc_sat_f64x2_zero(value);
#else
    return _mm_cvttpd_epi32(value);
#endif
}

// Single-precision lanes in the 32-bit range truncated toward zero, for
// WebAssembly as truncate_lanes.
inline __m128i truncate_floats(__m128 value)
{
#if defined(__wasm_simd128__)
    using Ints = int __attribute__((vector_size(16)));
    return reinterpret_cast<__m128i>(__builtin_convertvector(value, Ints));
#else
    return _mm_cvttps_epi32(value);
#endif
}

// Points k .. k + lanes - 1's columns and rows, clamped, into point_xy's
// interleaved pairs at `to`.  The packing saturates, but every value is
// already a 16-bit one.
inline void store_pixels(std::int16_t* to, Pair x, Pair y)
{
    const __m128i pairs = _mm_unpacklo_epi32(truncate_lanes(x), truncate_lanes(y));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packs_epi32(pairs, pairs));
}

// store_pixels of clamp_for_int16's values, straight from the reals, where
// every lane's truncation is a 32-bit number other than the lowest; false,
// nothing stored, where one is not.  Truncation gives the lowest for NaN
// and beyond the 32-bit range (WebAssembly's, which saturates, only at and
// below -2^31); any other truncation t is x's own, and the packing's
// saturation makes it -32768 or 32767 beyond those, which is what
// clamp_for_int16 and truncation give.
inline bool in_truncation_range(__m128i xs, __m128i ys)
{
    const __m128i lowest = _mm_set1_epi32(INT32_MIN);
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(xs, lowest), _mm_cmpeq_epi32(ys, lowest))) == 0;
}

// The truncations are pure: the compiler works each out once, for the
// test and the store alike.
inline bool store_pixels_in_range(std::int16_t* to, Pair x, Pair y)
{
    if (!in_truncation_range(truncate_lanes(x), truncate_lanes(y))) return false;
    store_pixels(to, x, y);
    return true;
}

// Shades from clamped reals' truncations, 64 made 63, as 16-bit integers:
// low's lanes, then high's.
inline __m128i shades_of(__m128i low, __m128i high)
{
    const __m128i sixty_four = _mm_set1_epi32(64);
    return _mm_packs_epi32(_mm_add_epi32(low, _mm_cmpeq_epi32(low, sixty_four)),
                           _mm_add_epi32(high, _mm_cmpeq_epi32(high, sixty_four)));
}

inline __m128i shades_of(__m128i truncated) { return shades_of(truncated, truncated); }

inline void store_shades(std::int16_t* to, Pair value)
{
    const std::int32_t two = _mm_cvtsi128_si32(shades_of(truncate_lanes(value)));
    std::memcpy(to, &two, sizeof two);
}

// Single precision for the shades' quick way (see shade_lanes_quick):
// twice a Pair's lanes in floats, rounded from two Pairs, and the steps on
// them.
inline __m128 narrow(Pair low, Pair high) { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); }

inline __m128 square_root(__m128 value) { return _mm_sqrt_ps(value); }

inline bool every_lane_set(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }

// Shades truncated to 0..64, made 16-bit shades at `to`.
inline void store_truncated_shades(std::int16_t* to, __m128i truncated)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), shades_of(truncated));
}

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"))) inline Quad square_root(Quad value) { return _mm256_sqrt_pd(value); }

__attribute__((target("avx2"))) inline __m256 narrow(Quad low, Quad high)
{
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

__attribute__((target("avx2"))) inline __m256 square_root(__m256 value) { return _mm256_sqrt_ps(value); }

__attribute__((target("avx2"))) inline __m256i truncate_floats(__m256 value) { return _mm256_cvttps_epi32(value); }

__attribute__((target("avx2"))) inline bool every_lane_set(__m256i mask) { return _mm256_movemask_epi8(mask) == -1; }

__attribute__((target("avx2"))) inline void store_truncated_shades(std::int16_t* to, __m256i truncated)
{
    const __m128i shades = shades_of(_mm256_castsi256_si128(truncated), _mm256_extracti128_si256(truncated, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), shades);
}

__attribute__((target("avx2"))) inline __m128i truncate_lanes(Quad value) { return _mm256_cvttpd_epi32(value); }

__attribute__((target("avx2"))) inline void store_pixels(std::int16_t* to, Quad x, Quad y)
{
    const __m128i xs = truncate_lanes(x), ys = truncate_lanes(y);
    const __m128i pixels = _mm_packs_epi32(_mm_unpacklo_epi32(xs, ys), _mm_unpackhi_epi32(xs, ys));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pixels);
}

__attribute__((target("avx2"))) inline bool store_pixels_in_range(std::int16_t* to, Quad x, Quad y)
{
    if (!in_truncation_range(truncate_lanes(x), truncate_lanes(y))) return false;
    store_pixels(to, x, y);
    return true;
}

__attribute__((target("avx2"))) inline void store_shades(std::int16_t* to, Quad value)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), shades_of(truncate_lanes(value)));
}
#endif

// Sixteen-bit lanes for describing cells side by side: eight in an SSE2
// register, sixteen in an AVX2 one, each operation the same on every lane
// (| and & are the compiler's own on either).  The unpacking works within
// 128-bit halves.
inline __m128i lane_min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
inline __m128i lane_max(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
inline __m128i below(__m128i a, __m128i b) { return _mm_cmplt_epi16(a, b); }
inline __m128i but_not(__m128i a, __m128i b) { return _mm_andnot_si128(b, a); }
inline __m128i plus(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i minus(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
inline __m128i times(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
inline __m128i shifted_left(__m128i a, int bits) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(bits)); }
inline __m128i unpack_low16(__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }
inline __m128i unpack_high16(__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); }
inline __m128i unpack_low32(__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }
inline __m128i unpack_high32(__m128i a, __m128i b) { return _mm_unpackhi_epi32(a, b); }
inline __m128i unpack_low64(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }
inline __m128i unpack_high64(__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); }
template <typename V>
V every_lane(int value);
template <>
inline __m128i every_lane<__m128i>(int value) { return _mm_set1_epi16(static_cast<std::int16_t>(value)); }

// Eight neighbouring grid points' columns and rows, from point_xy at p.
inline void load_points(const std::int16_t* p, __m128i& x, __m128i& y)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    x = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    y = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

#if defined(PLOT3D_WIDE_LANES)
__attribute__((target("avx2"))) inline __m256i lane_min(__m256i a, __m256i b) { return _mm256_min_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i lane_max(__m256i a, __m256i b) { return _mm256_max_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i below(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(b, a); }
__attribute__((target("avx2"))) inline __m256i but_not(__m256i a, __m256i b) { return _mm256_andnot_si256(b, a); }
__attribute__((target("avx2"))) inline __m256i plus(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i minus(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i times(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i shifted_left(__m256i a, int bits)
{
    return _mm256_sll_epi16(a, _mm_cvtsi32_si128(bits));
}
__attribute__((target("avx2"))) inline __m256i unpack_low16(__m256i a, __m256i b) { return _mm256_unpacklo_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_high16(__m256i a, __m256i b) { return _mm256_unpackhi_epi16(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_low32(__m256i a, __m256i b) { return _mm256_unpacklo_epi32(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_high32(__m256i a, __m256i b) { return _mm256_unpackhi_epi32(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_low64(__m256i a, __m256i b) { return _mm256_unpacklo_epi64(a, b); }
__attribute__((target("avx2"))) inline __m256i unpack_high64(__m256i a, __m256i b) { return _mm256_unpackhi_epi64(a, b); }
template <>
__attribute__((target("avx2"))) inline __m256i every_lane<__m256i>(int value)
{
    return _mm256_set1_epi16(static_cast<std::int16_t>(value));
}

// Sixteen neighbouring grid points, from point_xy at p.  The packing works
// within 128-bit halves, so the lanes hold points 0-3 and 8-11 in the low
// half and 4-7 and 12-15 in the high one; every field of the cells has the
// same order, and store_cells puts each cell in its place.
__attribute__((target("avx2"))) inline void load_points(const std::int16_t* p, __m256i& x, __m256i& y)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    x = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16), _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
    y = _mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16));
}
#endif

// Eight fields of eight cells into eight cells of eight fields: cell c of
// the lanes into out[c].  For each 128-bit half of the wider registers the
// same, the unpacking working within halves.
template <typename V>
void transpose_fields(const V (&field)[8], V (&out)[8])
{
    V pair[8], quad[8];
    for (int f = 0; f < 4; ++f) {
        pair[2 * f] = unpack_low16(field[2 * f], field[2 * f + 1]);
        pair[2 * f + 1] = unpack_high16(field[2 * f], field[2 * f + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        quad[4 * h] = unpack_low32(pair[4 * h], pair[4 * h + 2]);
        quad[4 * h + 1] = unpack_high32(pair[4 * h], pair[4 * h + 2]);
        quad[4 * h + 2] = unpack_low32(pair[4 * h + 1], pair[4 * h + 3]);
        quad[4 * h + 3] = unpack_high32(pair[4 * h + 1], pair[4 * h + 3]);
    }
    for (int c = 0; c < 4; ++c) {
        out[2 * c] = unpack_low64(quad[c], quad[4 + c]);
        out[2 * c + 1] = unpack_high64(quad[c], quad[4 + c]);
    }
}

} // namespace

#endif
