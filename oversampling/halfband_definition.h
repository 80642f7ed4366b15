// The definition of each sample a halfband stage computes, written once.
// Every body (halfband_scalar.cpp, and halfband_lanes.h for SSE2 and AVX2)
// gives exactly these bits, on every build. The rules:
//  - float arithmetic, each operation rounded to nearest, in the order
//    written here (pairSum: two sums over alternate pairs, each from the
//    outermost pair inwards, step by step sum = sum + tap * (newer + older)).
//    No fused multiply-add: the library is built with contraction off and
//    the AVX2 body without FMA;
//  - which NaN a NaN sample is (its sign and payload) is not defined: the
//    compiler may swap the operands of a sum, and a sum of two NaNs keeps
//    its first operand's. Any NaN matches any NaN;
//  - the up stage's taps are twice the stage's taps (doubling a float is
//    exact, and so is the down stage's 1 times), so that the rate doubling
//    keeps the signal's level;
//  - flushed(): a subnormal (or zero) becomes +0, everything else stays,
//    NaN and infinities included. Every sample a stage takes into its delay
//    line is flushed, and so is every sample it computes, so no subnormal
//    leaves a stage or stays in its state;
//  - a vector body computes consecutive output samples, one in each lane, so
//    every lane repeats these operations in this order.
// A NaN or an infinity in the input spoils the outputs whose taps reach it,
// and no more: the filters hold nothing but their last 2K-1 inputs.
//
// In an unnamed namespace: each body's file has its own copy, built for its
// own instruction set, which the linker can share with no other.
#pragma once

#include <cmath>

#include "halfband_taps.h"

namespace vorlix_oversampling {
namespace {

constexpr float kSmallestNormal = 1.17549435e-38f;  // FLT_MIN

inline float flushed(float v) { return std::fabs(v) < kSmallestNormal ? 0.0f : v; }

// The taps times their pairs, summed: the pair j is mid[j] + mid[-1-j],
// its tap `gain` times the stage's side(j). Two sums run from the outermost
// pairs inwards, one over every other pair from j = K-1 and one from
// j = K-2, so that neither waits for the other; then the first plus the
// second.
template <class Stage>
inline float pairSum(const float* mid, float gain) {
    constexpr int K = Stage::K;
    float first = (gain * Stage::side(K - 1)) * (mid[K - 1] + mid[-K]);
    float second = (gain * Stage::side(K - 2)) * (mid[K - 2] + mid[1 - K]);
    for (int j = K - 3; j >= 0; j -= 2) {
        first = first + (gain * Stage::side(j)) * (mid[j] + mid[-1 - j]);
        if (j >= 1) second = second + (gain * Stage::side(j - 1)) * (mid[j - 1] + mid[-j]);
    }
    return first + second;
}

// Up: the interpolated sample halfway between mid[-1] and mid[0], where
// mid[0] is the input K-1 samples before the newest (mid[K-1]). The stage's
// two outputs for that input are this and mid[0] itself, in that order.
template <class Stage>
inline float interpolatedSample(const float* mid) {
    return flushed(pairSum<Stage>(mid, 2.0f));
}

// Down: one output from the two phases of the high-rate input. The pairs
// sum over the phase the side taps meet (`mid` as above, within it), and
// `centre` is the sample of the other phase that meets the centre tap.
template <class Stage>
inline float decimatedSample(const float* mid, float centre) {
    return flushed(pairSum<Stage>(mid, 1.0f) + 0.5f * centre);
}

}  // namespace
}  // namespace vorlix_oversampling
