// The SSE2 body: four samples in a 128-bit vector. SSE2 is the baseline of
// every x86 build, so this body needs no check of the processor.
#include "halfband_bodies.h"

#if VORLIX_OVERSAMPLING_X86

#include <emmintrin.h>

#include "halfband_lanes.h"

namespace vorlix_oversampling {

namespace {

struct LanesSse2 {
    using V = __m128;
    static constexpr int kWidth = 4;

    static V load(const float* p) { return _mm_loadu_ps(p); }
    static V splat(float v) { return _mm_set1_ps(v); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    // |v| < FLT_MIN (false for NaN) to +0.
    static V flushed(V v) {
        const V magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
        return _mm_andnot_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(kSmallestNormal)), v);
    }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static void storeInterleaved(float* p, V even, V odd) {
        _mm_storeu_ps(p, _mm_unpacklo_ps(even, odd));
        _mm_storeu_ps(p + 4, _mm_unpackhi_ps(even, odd));
    }
    static void deinterleave(const float* p, V& even, V& odd) {
        const V a = _mm_loadu_ps(p);
        const V b = _mm_loadu_ps(p + 4);
        even = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        odd = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

}  // namespace

const HalfbandRuns* halfbandRunsSse2() { return &LaneRuns<LanesSse2>::kRuns; }

}  // namespace vorlix_oversampling

#endif  // VORLIX_OVERSAMPLING_X86
