// The AVX2 body: eight samples per step, built with -mavx2 and never -mfma.
// Blocks of fewer than eight samples take the four-lane steps of
// saturate_lanes4.h (VEX-encoded here). The eight-lane step keeps the rules
// of saturateSample exactly as that header describes: work on |x|, ordered
// compare (false for NaN), the three parabola steps as separate double
// operations on four lanes at a time with one rounding to float, the zero
// rule chosen per call, and x's sign bit restored by xor. When all eight
// samples clip, the parabola is skipped: its lanes would be discarded by
// the blend anyway, so the bits are the same either way. The last eight
// samples of a block are computed from input read before any store.
//
// Why four-lane float steps and four-lane double steps, not eight: each
// sample needs one widening and one narrowing conversion, and on cores that
// split 256-bit work in halves those conversions share one port; keeping the
// float side in 128-bit registers saves the lane insert and extract that
// would compete with them.
#include "saturate_kernel_bodies.h"

#if VORLIX_KERNEL_X86

#include <immintrin.h>

#include "saturate_lanes4.h"

namespace vorlix {

namespace {

struct LanesAvx {
    __m128 threshold;
    __m128 limit;
    __m128 zeroValue;  // +0 with T's sign: the zero rule's magnitude
    __m256d inverse;
    __m256d one;
};

// The parabola on four magnitudes, rounded to float.
inline __m128 curveQuad(__m128 magnitude, const LanesAvx& k) {
    const __m256d m = _mm256_cvtps_pd(magnitude);
    return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(k.one, _mm256_mul_pd(m, k.inverse)), m));
}

struct Quad {
    __m128 magnitude;
    __m128 sign;
    __m128 clip;
};

inline Quad split(__m128 x, const LanesAvx& k) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    Quad q;
    q.magnitude = _mm_andnot_ps(signBit, x);
    q.sign = _mm_and_ps(signBit, x);
    q.clip = _mm_cmpgt_ps(q.magnitude, k.limit);  // ordered: false for NaN
    return q;
}

template <bool kInfiniteInverse>
inline __m128 bend(const Quad& q, const LanesAvx& k) {
    __m128 curve = curveQuad(q.magnitude, k);
    if (kInfiniteInverse) {
        curve = _mm_blendv_ps(curve, k.zeroValue, _mm_cmpeq_ps(q.magnitude, _mm_setzero_ps()));
    }
    return _mm_xor_ps(_mm_blendv_ps(curve, k.threshold, q.clip), q.sign);
}

template <bool kInfiniteInverse>
inline void step8(const float* in, float* out, const LanesAvx& k) {
    const Quad low = split(_mm_loadu_ps(in), k);
    const Quad high = split(_mm_loadu_ps(in + 4), k);
    if ((_mm_movemask_ps(low.clip) & _mm_movemask_ps(high.clip)) == 0xF) {
        _mm_storeu_ps(out, _mm_xor_ps(k.threshold, low.sign));
        _mm_storeu_ps(out + 4, _mm_xor_ps(k.threshold, high.sign));
        return;
    }
    _mm_storeu_ps(out, bend<kInfiniteInverse>(low, k));
    _mm_storeu_ps(out + 4, bend<kInfiniteInverse>(high, k));
}

template <bool kInfiniteInverse>
void run8(const float* signal, float* output, int32_t count, const LanesAvx& k) {
    const int32_t last = count - 8;
    const __m128 lastLow = bend<kInfiniteInverse>(split(_mm_loadu_ps(signal + last), k), k);
    const __m128 lastHigh = bend<kInfiniteInverse>(split(_mm_loadu_ps(signal + last + 4), k), k);
    for (int32_t i = 0; i < last; i += 8) {
        step8<kInfiniteInverse>(signal + i, output + i, k);
    }
    _mm_storeu_ps(output + last, lastLow);
    _mm_storeu_ps(output + last + 4, lastHigh);
}

}  // namespace

VORLIX_REALIGN_STACK
void saturateBodyAvx2(const float* signal, float* output, int32_t count,
                      float threshold) {
    const CallConstants c = callConstants(threshold);
    if (count < 8) {
        saturate4(signal, output, count, c);
        return;
    }
    LanesAvx k;
    k.threshold = broadcast(c.threshold);
    k.limit = broadcast(c.limit);
    k.zeroValue = _mm_and_ps(_mm_set1_ps(-0.0f), k.threshold);
    k.inverse = _mm256_broadcastsd_pd(inverseAsDouble(c));
    k.one = _mm256_set1_pd(1.0);
    if (c.infiniteInverse) {
        run8<true>(signal, output, count, k);
    } else {
        run8<false>(signal, output, count, k);
    }
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
