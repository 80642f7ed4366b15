// The vector body, written once over a lane type and instantiated by each
// target's file (saturate_kernel_sse2.cpp, saturate_kernel_avx2.cpp; the
// SSE2 lane type also serves the short blocks saturateSpan computes in line). Floats
// travel in quads of 128-bit registers; a lane type says how many quads one
// step takes and how a quad's parabola is computed in double lanes. Only
// those files (and, through saturate_lanes_sse2.h, saturate_kernel.h)
// include this header, each compiling its own private
// copy with its own instruction set (VEX encoding under -mavx2), hence the
// unnamed namespace; the test kernel.target_symbols checks that the body
// objects define nothing else the linker could share.
//
// A lane type L provides:
//   kQuads                 quads per step (a step is 4 * kQuads samples);
//   Doubles                its double constants, made by doubles(inverse)
//                          from the inverse in both lanes;
//   curve(magnitude, d)    the parabola on a quad of |x|, rounded to float;
//   curvePair(magnitude, d) the same for lanes 0 and 1 only.
//
// How the rules written next to saturateSample are kept:
//  - sign: every lane is computed on |x| and gets x's sign bit back by one
//    xor at the end. That is exact: the clip value is T or -T by x's sign
//    bit, and IEEE multiplication and rounding to nearest are symmetric in
//    sign, so d * x = -(d * |x|) bit for bit, zeros and infinities included;
//  - clip test: _mm_cmpgt_ps(|x|, limit) is an ordered compare, false when
//    either side is NaN, like the scalar `>`;
//  - parabola: |x| is widened to double lanes (exact), and |x| * inverse,
//    1 - p and d * |x| are separate double operations (no fused multiply-add:
//    the target files are built without FMA); the narrowing conversion
//    rounds once to float, to nearest like the scalar cast;
//  - the inverse: 0.25f / T as one float division gives the bits of the
//    double quotient 1 / (4T) rounded to float, for every T (checked over
//    all 2^32 of them): a float midpoint has 25 significant bits, so the
//    exact quotient is either on one or at least 2^-48 of itself away, far
//    beyond the double's error, and a double overflows or underflows
//    nowhere near these values;
//  - +-0 with an infinite inverse: the zero lanes are held, like clipped
//    ones, at T * 0, which is +0 carrying T's sign and which the final xor
//    turns into the scalar -x or x. T * 0 is NaN where T is NaN or
//    infinite, and no lane equals NaN, so those lanes keep the parabola, as
//    the scalar code does; a lane that clips takes T. Where the inverse is
//    finite the parabola of +-0 is +0 = T * 0 already, so the loops for such
//    a T leave the zero lanes out, and the short blocks, which have no
//    per-call choice of loop, hold them whatever T is;
//  - a step whose lanes all clip skips the parabola, whose lanes the blend
//    would discard: the same bits either way;
//  - block ends: fewer than four samples load and store only their lanes;
//    otherwise the last step is computed from input read before any store
//    and written last, so an in-place block never reads output.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace vorlix {
namespace {

// The constants of a call, as saturateConstants computes them, but in SSE2
// registers: the same double operations (4 * T, 1 / that, rounded to float)
// whatever the compiler does with scalar floating point on this target.
template <class L>
struct Constants {
    __m128 threshold;  // T in every lane
    __m128 limit;      // T + T in every lane
    __m128 zeroValue;  // T * 0: +0 with T's sign, the zero rule's magnitude
    typename L::Doubles doubles;
    bool infiniteInverse;
};

// The mask as a vector constant, so that the compiler can read it from
// memory rather than hold a register for it (the 32-bit build has eight).
inline __m128 magnitudeMask() { return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)); }

// From T in every lane. One float division and one widening keep the chain
// from T to the first sample short.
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
    c.doubles = L::doubles(_mm_cvtps_pd(inverse));  // exact widening, lanes 0 and 1
    return c;
}

template <class L>
inline Constants<L> constantsOf(float threshold) {
    return constantsOf<L>(_mm_set1_ps(threshold));
}

// The parabola on |x| for lanes 0 and 1, rounded to float in the low half.
inline __m128 curveOfPair(__m128 magnitudes, __m128d inverse, __m128d one) {
    const __m128d m = _mm_cvtps_pd(magnitudes);
    return _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(m, inverse)), m));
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

// A quad taken apart: what every rule needs to know about its inputs.
struct Split {
    __m128 magnitude;
    __m128 sign;
    __m128 clip;  // all ones where |x| > limit
};

template <class L>
inline Split split(__m128 x, const Constants<L>& k) {
    Split q;
    q.magnitude = _mm_and_ps(x, magnitudeMask());
    q.sign = _mm_xor_ps(x, q.magnitude);
    q.clip = _mm_cmpgt_ps(q.magnitude, k.limit);
    return q;
}

// The clip value in every lane: what a lane gets when it clips.
template <class L>
inline __m128 held(const Split& q, const Constants<L>& k) {
    return _mm_xor_ps(k.threshold, q.sign);
}

// The full step on one quad; kPairOnly when only lanes 0 and 1 matter.
// kZeroRule puts T * 0 into the zero lanes: needed where the inverse is
// infinite, right for any T.
template <class L, bool kZeroRule, bool kPairOnly = false>
inline __m128 bend(const Split& q, const Constants<L>& k) {
    // The lanes that keep no parabola, and what they get, settled before
    // the parabola so that few values stay live across it.
    __m128 heldLanes = q.clip;
    __m128 heldValue = k.threshold;
    if (kZeroRule) {
        heldValue = select(q.clip, k.threshold, k.zeroValue);
        heldLanes = _mm_or_ps(q.clip, _mm_cmpeq_ps(q.magnitude, k.zeroValue));
    }
    const __m128 curve = kPairOnly ? L::curvePair(q.magnitude, k.doubles) : L::curve(q.magnitude, k.doubles);
    return _mm_xor_ps(select(heldLanes, heldValue, curve), q.sign);
}

// The results of one step of kQuads quads, all computed before any store,
// so that the block's last step may overlap the one before it.
template <size_t kQuads>
struct StepResult {
    __m128 y[kQuads];

    void store(float* out) const {
        for (size_t j = 0; j < kQuads; ++j) _mm_storeu_ps(out + 4 * j, y[j]);
    }
};

template <class L, bool kZeroRule, size_t kQuads>
inline StepResult<kQuads> step(const float* in, const Constants<L>& k) {
    Split q[kQuads];
    int allClip = 0xF;
    for (size_t j = 0; j < kQuads; ++j) {
        q[j] = split(_mm_loadu_ps(in + 4 * j), k);
        allClip &= _mm_movemask_ps(q[j].clip);
    }
    StepResult<kQuads> r;
    for (size_t j = 0; j < kQuads; ++j) {
        r.y[j] = allClip == 0xF ? held(q[j], k) : bend<L, kZeroRule>(q[j], k);
    }
    return r;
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

// One to three samples, only their lanes read and written, with no branch:
// a block this short has no run of clipped samples worth a test. T is read
// straight into every lane, and the unused lanes hold +0 samples, so that
// they raise no floating-point exception a host might have unmasked.
template <class L, int32_t kCount>
inline void runFew(const float* signal, float* output, const float* threshold) {
    static_assert(kCount >= 1 && kCount <= 3, "one to three samples");
    const Constants<L> k = constantsOf<L>(_mm_load1_ps(threshold));
    const Split q = split(loadPartial<kCount>(signal), k);
    storePartial<kCount>(output, bend<L, true, kCount < 3>(q, k));
}

// One to three samples; T is read once, before any store.
template <class L>
inline void saturateUpToThree(const float* signal, float* output, int32_t count, const float* threshold) {
    if (count == 1) {
        runFew<L, 1>(signal, output, threshold);
    } else if (count == 2) {
        runFew<L, 2>(signal, output, threshold);
    } else {
        runFew<L, 3>(signal, output, threshold);
    }
}

// At least one step of kQuads quads: the last step first, then the others in
// order, then the last one's store.
template <class L, bool kZeroRule, size_t kQuads>
inline void runSteps(const float* signal, float* output, int32_t count, const Constants<L>& k) {
    constexpr int32_t kWidth = static_cast<int32_t>(4 * kQuads);
    const int32_t last = count - kWidth;
    const StepResult<kQuads> lastResult = step<L, kZeroRule, kQuads>(signal + last, k);
    for (int32_t i = 0; i < last; i += kWidth) {
        step<L, kZeroRule, kQuads>(signal + i, k).store(output + i);
    }
    lastResult.store(output + last);
}

constexpr int32_t kShortBlock = 8;

// Steps of kQuads quads over at least one step's samples, the loop chosen
// once for the call: with the zero rule only where the inverse is infinite.
template <class L, size_t kQuads>
inline void runBlock(const float* signal, float* output, int32_t count, float threshold) {
    const Constants<L> k = constantsOf<L>(threshold);
    if (k.infiniteInverse) {
        runSteps<L, true, kQuads>(signal, output, count, k);
    } else {
        runSteps<L, false, kQuads>(signal, output, count, k);
    }
}

// From eight samples up: the loop, in a function of its own, so that its
// register spills (and on the 32-bit build the realignment of the frame
// they need) cost nothing to the short blocks.
template <class L>
__attribute__((noinline)) void saturateLong(const float* signal, float* output, int32_t count,
                                            float threshold) {
    runBlock<L, L::kQuads>(signal, output, count, threshold);
}

// Four to seven samples: one quad, or two that overlap, so that few values
// are live at once and the 32-bit build keeps them all in registers. Also
// for a caller that computes them in line.
template <class L>
inline void saturateFourToSeven(const float* signal, float* output, int32_t count, float threshold) {
    runBlock<L, 1>(signal, output, count, threshold);
}

// Fewer than kShortBlock samples.
template <class L>
inline void saturateShort(const float* signal, float* output, int32_t count, float threshold) {
    if (count < 4) {
        saturateUpToThree<L>(signal, output, count, &threshold);
    } else {
        saturateFourToSeven<L>(signal, output, count, threshold);
    }
}

// The body: any count of at least 1.
template <class L>
inline void saturateVector(const float* signal, float* output, int32_t count, float threshold) {
    static_assert(4 * L::kQuads <= kShortBlock, "a long block holds at least one step");
    if (count >= kShortBlock) {
        saturateLong<L>(signal, output, count, threshold);
    } else {
        saturateShort<L>(signal, output, count, threshold);
    }
}

}  // namespace
}  // namespace vorlix
