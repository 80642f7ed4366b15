// Four samples at a time in 128-bit registers: the whole SSE2 body, and the
// AVX2 body's short blocks. Included by those two files only, each compiling
// its own private copy with its own instruction set (VEX encoding under
// -mavx2), hence the unnamed namespace.
//
// How the rules written next to saturateSample are kept:
//  - sign: every lane is computed on |x| and gets x's sign bit back by one
//    xor at the end. That is exact: the clip value is T or -T by x's sign
//    bit, and IEEE multiplication and rounding to nearest are symmetric in
//    sign, so d * x = -(d * |x|) bit for bit, zeros and infinities included;
//  - clip test: _mm_cmpgt_ps(|x|, limit) is an ordered compare, false when
//    either side is NaN, like the scalar `>`;
//  - parabola: |x| is widened to double lanes (exact), and |x| * inverse,
//    1 - p and d * |x| are separate double operations (SSE2 and AVX2 have no
//    fused multiply-add, and the files are built without FMA);
//    _mm_cvtpd_ps rounds once to float, to nearest like the scalar cast;
//  - +-0 with an infinite inverse: a per-call check picks the loop that puts
//    +0 carrying T's sign into the zero lanes, which the final xor turns into
//    the scalar -x or x;
//  - block ends: fewer than four samples load and store only their lanes;
//    from four up, the last four are computed from input read before any
//    store and written last, so an in-place block never reads output.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "saturate_kernel.h"

namespace vorlix {
namespace {

struct Lanes4 {
    __m128 threshold;
    __m128 limit;
    __m128 zeroValue;  // +0 with T's sign: the zero rule's magnitude
    __m128d inverse;
    __m128d one;
};

inline Lanes4 lanes4Of(const SaturateConstants& c) {
    Lanes4 k;
    k.threshold = _mm_set1_ps(c.threshold);
    k.limit = _mm_set1_ps(c.limit);
    k.zeroValue = _mm_and_ps(_mm_set1_ps(-0.0f), k.threshold);
    k.inverse = _mm_set1_pd(static_cast<double>(c.inverse));
    k.one = _mm_set1_pd(1.0);
    return k;
}

// |inverse| above the largest float, without <cmath> (false for NaN).
inline bool inverseIsInfinite(const SaturateConstants& c) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_set_ss(c.inverse));
    return _mm_comigt_ss(magnitude, _mm_set_ss(3.40282347e38f)) != 0;
}

// The parabola on |x| for two lanes, rounded to float in the low half.
inline __m128 curvePair(__m128 magnitudes, const Lanes4& k) {
    const __m128d m = _mm_cvtps_pd(magnitudes);
    return _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(k.one, _mm_mul_pd(m, k.inverse)), m));
}

template <bool kInfiniteInverse>
inline __m128 bend4(__m128 x, const Lanes4& k) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 magnitude = _mm_andnot_ps(signBit, x);
    const __m128 sign = _mm_and_ps(signBit, x);
    const __m128 clip = _mm_cmpgt_ps(magnitude, k.limit);
    __m128 curve = _mm_movelh_ps(curvePair(magnitude, k),
                                 curvePair(_mm_movehl_ps(magnitude, magnitude), k));
    if (kInfiniteInverse) {
        const __m128 zero = _mm_cmpeq_ps(magnitude, _mm_setzero_ps());
        curve = _mm_or_ps(_mm_and_ps(zero, k.zeroValue), _mm_andnot_ps(zero, curve));
    }
    const __m128 held = _mm_or_ps(_mm_and_ps(clip, k.threshold), _mm_andnot_ps(clip, curve));
    return _mm_xor_ps(held, sign);
}

inline __m128 loadPartial(const float* p, int32_t n) {
    if (n == 1) return _mm_load_ss(p);
    const __m128 pair = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    if (n == 2) return pair;
    return _mm_movelh_ps(pair, _mm_load_ss(p + 2));
}

inline void storePartial(float* p, __m128 v, int32_t n) {
    if (n == 1) {
        _mm_store_ss(p, v);
        return;
    }
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    if (n == 3) _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

template <bool kInfiniteInverse>
inline void run4(const float* signal, float* output, int32_t count, const Lanes4& k) {
    if (count < 4) {
        storePartial(output, bend4<kInfiniteInverse>(loadPartial(signal, count), k), count);
        return;
    }
    const int32_t last = count - 4;
    const __m128 lastResult = bend4<kInfiniteInverse>(_mm_loadu_ps(signal + last), k);
    for (int32_t i = 0; i < last; i += 4) {
        _mm_storeu_ps(output + i, bend4<kInfiniteInverse>(_mm_loadu_ps(signal + i), k));
    }
    _mm_storeu_ps(output + last, lastResult);
}

inline void saturate4(const float* signal, float* output, int32_t count,
                      const SaturateConstants& c) {
    const Lanes4 k = lanes4Of(c);
    if (inverseIsInfinite(c)) {
        run4<true>(signal, output, count, k);
    } else {
        run4<false>(signal, output, count, k);
    }
}

}  // namespace
}  // namespace vorlix
