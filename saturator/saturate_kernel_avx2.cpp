// The AVX2 body: eight samples per step, built with -mavx2 and never -mfma.
// Blocks of fewer than eight samples take the four-lane steps of
// saturate_lanes4.h (VEX-encoded here); the eight-lane step below keeps the
// rules of saturateSample exactly as that header describes: work on |x|,
// ordered compare (_CMP_GT_OQ, false for NaN), double lanes for the three
// parabola steps with one rounding to float, the zero rule chosen per call,
// x's sign bit restored by xor, and the last eight samples of a block
// computed from input read before any store.
#include "saturate_kernel_bodies.h"

#if VORLIX_KERNEL_X86

#include <immintrin.h>

#include "saturate_lanes4.h"

namespace vorlix {

namespace {

struct Lanes8 {
    __m256 threshold;
    __m256 limit;
    __m256 zeroValue;  // +0 with T's sign: the zero rule's magnitude
    __m256d inverse;
    __m256d one;
};

inline __m128 curveQuad(__m128 magnitudes, const Lanes8& k) {
    const __m256d m = _mm256_cvtps_pd(magnitudes);
    return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(k.one, _mm256_mul_pd(m, k.inverse)), m));
}

template <bool kInfiniteInverse>
inline __m256 bend8(__m256 x, const Lanes8& k) {
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 magnitude = _mm256_andnot_ps(signBit, x);
    const __m256 sign = _mm256_and_ps(signBit, x);
    const __m256 clip = _mm256_cmp_ps(magnitude, k.limit, _CMP_GT_OQ);
    __m256 curve = _mm256_insertf128_ps(
        _mm256_castps128_ps256(curveQuad(_mm256_castps256_ps128(magnitude), k)),
        curveQuad(_mm256_extractf128_ps(magnitude, 1), k), 1);
    if (kInfiniteInverse) {
        const __m256 zero = _mm256_cmp_ps(magnitude, _mm256_setzero_ps(), _CMP_EQ_OQ);
        curve = _mm256_blendv_ps(curve, k.zeroValue, zero);
    }
    return _mm256_xor_ps(_mm256_blendv_ps(curve, k.threshold, clip), sign);
}

template <bool kInfiniteInverse>
void run8(const float* signal, float* output, int32_t count, const Lanes8& k) {
    const int32_t last = count - 8;
    const __m256 lastResult = bend8<kInfiniteInverse>(_mm256_loadu_ps(signal + last), k);
    for (int32_t i = 0; i < last; i += 8) {
        _mm256_storeu_ps(output + i, bend8<kInfiniteInverse>(_mm256_loadu_ps(signal + i), k));
    }
    _mm256_storeu_ps(output + last, lastResult);
}

}  // namespace

VORLIX_REALIGN_STACK
void saturateBodyAvx2(const float* signal, float* output, int32_t count,
                      const SaturateConstants& constants) {
    if (count < 8) {
        saturate4(signal, output, count, constants);
        return;
    }
    Lanes8 k;
    k.threshold = _mm256_set1_ps(constants.threshold);
    k.limit = _mm256_set1_ps(constants.limit);
    k.zeroValue = _mm256_and_ps(_mm256_set1_ps(-0.0f), k.threshold);
    k.inverse = _mm256_set1_pd(static_cast<double>(constants.inverse));
    k.one = _mm256_set1_pd(1.0);
    if (inverseIsInfinite(constants)) {
        run8<true>(signal, output, count, k);
    } else {
        run8<false>(signal, output, count, k);
    }
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
