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
//  - four lanes that all clip skip the parabola, whose lanes the blend
//    would discard: the same bits either way;
//  - block ends: fewer than four samples load and store only their lanes;
//    from four up, the last four are computed from input read before any
//    store and written last, so an in-place block never reads output.
#pragma once

#include <cstdint>

#include <emmintrin.h>

namespace vorlix {
namespace {

// The constants of a call, as saturateConstants computes them, but in SSE2
// registers: the same double operations (4 * T, 1 / that, rounded to float)
// whatever the compiler does with scalar floating point on this target.
struct CallConstants {
    __m128 threshold;  // T in lane 0
    __m128 inverse;    // 1 / (4T) rounded to float, in lane 0
    __m128 limit;      // T + T in lane 0
    bool infiniteInverse;
};

inline CallConstants callConstants(float threshold) {
    CallConstants c;
    c.threshold = _mm_set_ss(threshold);
    const __m128d t = _mm_cvtss_sd(_mm_setzero_pd(), c.threshold);
    const __m128d inverse = _mm_div_sd(_mm_set_sd(1.0), _mm_mul_sd(_mm_set_sd(4.0), t));
    c.inverse = _mm_cvtsd_ss(_mm_setzero_ps(), inverse);
    c.limit = _mm_add_ss(c.threshold, c.threshold);
    // |inverse| above the largest float: infinite (false for NaN).
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), c.inverse);
    c.infiniteInverse = _mm_comigt_ss(magnitude, _mm_set_ss(3.40282347e38f)) != 0;
    return c;
}

inline __m128 broadcast(__m128 lane0) { return _mm_shuffle_ps(lane0, lane0, 0); }

// The inverse as double, widened exactly.
inline __m128d inverseAsDouble(const CallConstants& c) {
    return _mm_cvtss_sd(_mm_setzero_pd(), c.inverse);
}

struct Lanes4 {
    __m128 threshold;
    __m128 limit;
    __m128 zeroValue;  // +0 with T's sign: the zero rule's magnitude
    __m128d inverse;
    __m128d one;
};

inline Lanes4 lanes4Of(const CallConstants& c) {
    Lanes4 k;
    k.threshold = broadcast(c.threshold);
    k.limit = broadcast(c.limit);
    k.zeroValue = _mm_and_ps(_mm_set1_ps(-0.0f), k.threshold);
    const __m128d inverse = inverseAsDouble(c);
    k.inverse = _mm_unpacklo_pd(inverse, inverse);
    k.one = _mm_set1_pd(1.0);
    return k;
}

// The parabola on |x| for two lanes, rounded to float in the low half.
inline __m128 curvePair(__m128 magnitudes, const Lanes4& k) {
    const __m128d m = _mm_cvtps_pd(magnitudes);
    return _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(k.one, _mm_mul_pd(m, k.inverse)), m));
}

// Lanes 2 and 3 moved down (shufps rather than movhlps: on some cores the
// latter competes with the conversions for one port).
inline __m128 upperPair(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 3, 2)); }

// Lanes of `whereSet` where `mask` is all ones, else of `otherwise`; the
// masks come from compares, so both forms pick the same lanes.
inline __m128 select(__m128 mask, __m128 whereSet, __m128 otherwise) {
#if defined(__SSE4_1__)
    return _mm_blendv_ps(otherwise, whereSet, mask);
#else
    return _mm_or_ps(_mm_and_ps(mask, whereSet), _mm_andnot_ps(mask, otherwise));
#endif
}

struct Split4 {
    __m128 magnitude;
    __m128 sign;
    __m128 clip;  // all ones where |x| > limit
};

inline Split4 split4(__m128 x, const Lanes4& k) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    Split4 q;
    q.magnitude = _mm_andnot_ps(signBit, x);
    q.sign = _mm_and_ps(signBit, x);
    q.clip = _mm_cmpgt_ps(q.magnitude, k.limit);
    return q;
}

// The clip value in every lane: what a lane gets when it clips.
inline __m128 held4(const Split4& q, const Lanes4& k) { return _mm_xor_ps(k.threshold, q.sign); }

// The full step. kPairs is 1 when only lanes 0 and 1 matter.
template <bool kInfiniteInverse, int kPairs = 2>
inline __m128 bend4(const Split4& q, const Lanes4& k) {
    __m128 curve = curvePair(q.magnitude, k);
    if (kPairs == 2) {
        curve = _mm_shuffle_ps(curve, curvePair(upperPair(q.magnitude), k), _MM_SHUFFLE(1, 0, 1, 0));
    }
    if (kInfiniteInverse) {
        curve = select(_mm_cmpeq_ps(q.magnitude, _mm_setzero_ps()), k.zeroValue, curve);
    }
    return _mm_xor_ps(select(q.clip, k.threshold, curve), q.sign);
}

// Four lanes that all clip need no parabola: the blend would discard it.
template <bool kInfiniteInverse>
inline __m128 step4(__m128 x, const Lanes4& k) {
    const Split4 q = split4(x, k);
    if (_mm_movemask_ps(q.clip) == 0xF) return held4(q, k);
    return bend4<kInfiniteInverse>(q, k);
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
    if (n == 3) _mm_store_ss(p + 2, upperPair(v));
}

// One to three samples: only their lanes are read and written.
template <bool kInfiniteInverse>
inline void runShort(const float* signal, float* output, int32_t count, const Lanes4& k) {
    const Split4 q = split4(loadPartial(signal, count), k);
    const int valid = (1 << count) - 1;
    __m128 y;
    if ((_mm_movemask_ps(q.clip) & valid) == valid) {
        y = held4(q, k);
    } else if (count < 3) {
        y = bend4<kInfiniteInverse, 1>(q, k);
    } else {
        y = bend4<kInfiniteInverse>(q, k);
    }
    storePartial(output, y, count);
}

template <bool kInfiniteInverse>
inline void run4(const float* signal, float* output, int32_t count, const Lanes4& k) {
    if (count < 4) {
        runShort<kInfiniteInverse>(signal, output, count, k);
        return;
    }
    const int32_t last = count - 4;
    const __m128 lastResult = step4<kInfiniteInverse>(_mm_loadu_ps(signal + last), k);
    for (int32_t i = 0; i < last; i += 4) {
        _mm_storeu_ps(output + i, step4<kInfiniteInverse>(_mm_loadu_ps(signal + i), k));
    }
    _mm_storeu_ps(output + last, lastResult);
}

inline void saturate4(const float* signal, float* output, int32_t count,
                      const CallConstants& c) {
    const Lanes4 k = lanes4Of(c);
    if (c.infiniteInverse) {
        run4<true>(signal, output, count, k);
    } else {
        run4<false>(signal, output, count, k);
    }
}

}  // namespace
}  // namespace vorlix
