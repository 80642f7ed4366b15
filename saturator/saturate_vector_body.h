// The vector body, written once over a lane type. Each body's file compiles
// it with its own instruction set, and the module compiles fewer than four
// samples in line, so each has a private copy: hence the unnamed namespace.
// Floats travel four to a 128-bit quad, one quad per step: with the call's
// constants that fits the eight vector registers of the 32-bit build. A
// lane type L provides
//   Doubles                its double constants, made by doubles(inverse)
//                          from the inverse in lanes 0 and 1;
//   curve(magnitude, d)    the parabola of a quad of |x|, rounded to float.
// The forms used are those listed next to saturateSample.
#pragma once

#include <cstdint>

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace vorlix {
namespace {

// The constants of a call, as saturateConstants computes them, but in SSE2
// registers whatever the compiler does with scalar floating point here.
template <class L>
struct Constants {
    __m128 threshold;  // T in every lane
    __m128 limit;      // T + T in every lane
    __m128 zeroValue;  // T * 0: what the zero rule holds zero lanes at
    typename L::Doubles doubles;
    bool infiniteInverse;
};

// A vector constant, so that the compiler can read it from memory rather
// than hold a register for it.
inline __m128 magnitudeMask() { return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)); }

template <class L>
inline Constants<L> constantsOf(__m128 threshold) {
    Constants<L> c;
    c.threshold = threshold;
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(0.25f), threshold);
    // |inverse| above the largest float: infinite (false for NaN).
    const __m128 magnitude = _mm_and_ps(inverse, magnitudeMask());
    c.infiniteInverse = _mm_comigt_ss(magnitude, _mm_set_ss(3.40282347e38f)) != 0;
    c.limit = _mm_add_ps(threshold, threshold);
    c.zeroValue = _mm_mul_ps(threshold, _mm_setzero_ps());
    c.doubles = L::doubles(_mm_cvtps_pd(inverse));
    return c;
}

template <class L>
inline Constants<L> constantsOf(float threshold) {
    return constantsOf<L>(_mm_set1_ps(threshold));
}

// The parabola of lanes 0 and 1 of |x|, rounded to float in the low half.
inline __m128 curveOfPair(__m128 magnitudes, __m128d inverse, __m128d one) {
    const __m128d m = _mm_cvtps_pd(magnitudes);
    return _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(m, inverse)), m));
}

// Lanes 2 and 3 moved down (shufps rather than movhlps: on some cores the
// latter competes with the conversions for one port).
inline __m128 upperPair(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 3, 2)); }

// The SSE2 lane type: a quad's parabola in two pairs of double lanes.
struct LanesSse2 {
    struct Doubles {
        __m128d inverse;
        __m128d one;
    };

    static Doubles doubles(__m128d inverse) { return {inverse, _mm_set1_pd(1.0)}; }

    static __m128 curve(__m128 magnitude, const Doubles& d) {
        return _mm_shuffle_ps(curveOfPair(magnitude, d.inverse, d.one),
                              curveOfPair(upperPair(magnitude), d.inverse, d.one), _MM_SHUFFLE(1, 0, 1, 0));
    }
};

// Lanes of `whereSet` where `mask` is all ones, else of `otherwise`; the
// masks come from compares, so both forms pick the same lanes.
inline __m128 select(__m128 mask, __m128 whereSet, __m128 otherwise) {
#if defined(__SSE4_1__)
    return _mm_blendv_ps(otherwise, whereSet, mask);
#else
    return _mm_or_ps(_mm_and_ps(mask, whereSet), _mm_andnot_ps(mask, otherwise));
#endif
}

// A quad taken apart: |x|, x's sign bit, and where |x| > limit. The sign is
// split off at once, so that x itself need not stay live.
struct Split {
    __m128 magnitude;
    __m128 sign;
    __m128 clip;
};

template <class L>
inline Split split(__m128 x, const Constants<L>& k) {
    Split q;
    q.magnitude = _mm_and_ps(x, magnitudeMask());
    q.sign = _mm_xor_ps(x, q.magnitude);
    q.clip = _mm_cmpgt_ps(q.magnitude, k.limit);
    return q;
}

// The curve's lanes where x keeps the parabola; elsewhere the held value,
// the clip value or, under kZeroRule, T * 0 for a zero x; then x's sign.
template <class L, bool kZeroRule>
inline __m128 bend(const Split& q, __m128 curve, const Constants<L>& k) {
    __m128 heldLanes = q.clip;
    __m128 heldValue = k.threshold;
    if (kZeroRule) {
        heldValue = select(q.clip, k.threshold, k.zeroValue);
        heldLanes = _mm_or_ps(q.clip, _mm_cmpeq_ps(q.magnitude, k.zeroValue));
    }
    return _mm_xor_ps(select(heldLanes, heldValue, curve), q.sign);
}

// One quad; a quad whose lanes all clip skips the parabola.
template <class L, bool kZeroRule>
inline __m128 quad(__m128 x, const Constants<L>& k) {
    const Split q = split(x, k);
    if (_mm_movemask_ps(q.clip) == 0xF) return _mm_xor_ps(k.threshold, q.sign);
    return bend<L, kZeroRule>(q, L::curve(q.magnitude, k.doubles), k);
}

// Whole quads over kQuad samples or more. The block's last four samples
// may overlap the last whole quad: both are read before either is written,
// so an in-place block never reads its own output. Nothing is held across
// the loop.
template <class L, bool kZeroRule>
inline void runQuads(const float* signal, float* output, int32_t count, const Constants<L>& k) {
    const int32_t tail = count - 4;
    const int32_t lastWhole = tail & ~3;
    // Two quads a turn halve the loop's own work; more gain nothing.
#pragma GCC unroll 2
    for (int32_t i = 0; i < lastWhole; i += 4) {
        _mm_storeu_ps(output + i, quad<L, kZeroRule>(_mm_loadu_ps(signal + i), k));
    }
    const __m128 whole = quad<L, kZeroRule>(_mm_loadu_ps(signal + lastWhole), k);
    if (tail == lastWhole) {
        _mm_storeu_ps(output + lastWhole, whole);
        return;
    }
    const __m128 last = quad<L, kZeroRule>(_mm_loadu_ps(signal + tail), k);
    _mm_storeu_ps(output + lastWhole, whole);
    _mm_storeu_ps(output + tail, last);
}

// A body: the loop chosen once for the call, with the zero rule only where
// the inverse is infinite (elsewhere the parabola gives it anyway).
template <class L>
inline void saturateQuads(const float* signal, float* output, int32_t count, float threshold) {
    const Constants<L> k = constantsOf<L>(threshold);
    if (k.infiniteInverse) {
        runQuads<L, true>(signal, output, count, k);
    } else {
        runQuads<L, false>(signal, output, count, k);
    }
}

template <int32_t kCount>
inline __m128 loadPartial(const float* p) {
    if (kCount == 1) return _mm_load_ss(p);
    const __m128 pair = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    if (kCount == 2) return pair;
    return _mm_movelh_ps(pair, _mm_load_ss(p + 2));
}

template <int32_t kCount>
inline void storePartial(float* p, __m128 v) {
    if (kCount == 1) {
        _mm_store_ss(p, v);
        return;
    }
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    if (kCount == 3) _mm_store_ss(p + 2, upperPair(v));
}

// One to three samples in SSE2, only their lanes read and written, with no
// branch on the data and the zero rule always on, so nothing is chosen per
// call. T is read straight into every lane, and the unused lanes hold +0
// samples, so that they raise no floating-point exception a host might
// have unmasked.
template <int32_t kCount>
inline void saturateFew(const float* signal, float* output, const float* threshold) {
    const Constants<LanesSse2> k = constantsOf<LanesSse2>(_mm_load1_ps(threshold));
    const Split q = split(loadPartial<kCount>(signal), k);
    const __m128 curve = kCount < 3 ? curveOfPair(q.magnitude, k.doubles.inverse, k.doubles.one)
                                    : LanesSse2::curve(q.magnitude, k.doubles);
    storePartial<kCount>(output, bend<LanesSse2, true>(q, curve, k));
}

}  // namespace
}  // namespace vorlix
