// The AVX2 body, built with -mavx2 and never -mfma: eight samples in a
// 256-bit vector.
#include "halfband_bodies.h"

#if VORLIX_OVERSAMPLING_X86

#include <immintrin.h>

#include "halfband_lanes.h"

namespace vorlix_oversampling {

namespace {

struct LanesAvx2 {
    using V = __m256;
    static constexpr int kWidth = 8;

    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static V splat(float v) { return _mm256_set1_ps(v); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    // |v| < FLT_MIN (false for NaN, an ordered compare) to +0.
    static V flushed(V v) {
        const V magnitude = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
        return _mm256_andnot_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(kSmallestNormal), _CMP_LT_OQ), v);
    }
    static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    // The unpacks pair lanes within each 128-bit half; the two permutes put
    // the halves in order.
    static void storeInterleaved(float* p, V even, V odd) {
        const V low = _mm256_unpacklo_ps(even, odd);   // e0 o0 e1 o1 | e4 o4 e5 o5
        const V high = _mm256_unpackhi_ps(even, odd);  // e2 o2 e3 o3 | e6 o6 e7 o7
        _mm256_storeu_ps(p, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
    // The shuffles take every other lane within each half; the 64-bit
    // permute puts the halves' pairs in order.
    static void deinterleave(const float* p, V& even, V& odd) {
        const V a = _mm256_loadu_ps(p);
        const V b = _mm256_loadu_ps(p + 8);
        const V evens = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));  // a0 a2 b0 b2 | a4 a6 b4 b6
        const V odds = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        even = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(evens), _MM_SHUFFLE(3, 1, 2, 0)));
        odd = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odds), _MM_SHUFFLE(3, 1, 2, 0)));
    }
};

}  // namespace

const HalfbandRuns* halfbandRunsAvx2() { return &LaneRuns<LanesAvx2>::kRuns; }

}  // namespace vorlix_oversampling

#endif  // VORLIX_OVERSAMPLING_X86
