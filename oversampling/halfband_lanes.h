// The vector bodies, written once over a lane type: consecutive output
// samples, one in each lane, each lane doing the definition's operations in
// the definition's order (halfband_definition.h). Each body's file builds
// them with its own instruction set; hence the unnamed namespace. A lane
// type L provides
//   V, kWidth                    the vector and its lanes;
//   load, splat, add, mul, flushed, store, storeInterleaved(p, even, odd)
//                                (p[2i] = even[i], p[2i+1] = odd[i]) and
//                                deinterleave(p, even, odd), its reverse.
// Two vectors a step, with the definition's two sums each, keep four
// independent sums in flight, which the 32-bit build's eight vector
// registers still hold with a tap and a pair. (Four vectors a step cost the
// same or more: the compiler then merges the vectors' overlapping loads and
// spills them.)
// What is left of a block after the last whole vector is the definition's
// own loop, built with the same instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halfband_bodies.h"
#include "halfband_definition.h"

namespace vorlix_oversampling {
namespace {

#if defined(__x86_64__)
constexpr int kVectorsPerStep = 2;
#else
constexpr int kVectorsPerStep = 2;
#endif

// A step's helpers are built into the step's loop, whatever the compiler
// thinks of their size: a call would spill the step's sums to memory.
#define VORLIX_STEP_INLINE inline __attribute__((always_inline))

// pairSum of kCount vectors of consecutive outputs from mid onwards, to sum.
template <class L, class Stage, int kCount>
VORLIX_STEP_INLINE void pairSums(const float* mid, float gain, typename L::V* sum) {
    using V = typename L::V;
    constexpr int K = Stage::K;
    constexpr int W = L::kWidth;
    V first[static_cast<std::size_t>(kCount)];
    V second[static_cast<std::size_t>(kCount)];
    const V outer = L::splat(gain * Stage::side(K - 1));
    const V nextOuter = L::splat(gain * Stage::side(K - 2));
#pragma GCC unroll 4
    for (int r = 0; r < kCount; ++r) {
        const float* m = mid + r * W;
        first[r] = L::mul(outer, L::add(L::load(m + K - 1), L::load(m - K)));
        second[r] = L::mul(nextOuter, L::add(L::load(m + K - 2), L::load(m + 1 - K)));
    }
#pragma GCC unroll 16
    for (int j = K - 3; j >= 0; j -= 2) {
        const V tap = L::splat(gain * Stage::side(j));
#pragma GCC unroll 4
        for (int r = 0; r < kCount; ++r) {
            const float* m = mid + r * W;
            first[r] = L::add(first[r], L::mul(tap, L::add(L::load(m + j), L::load(m - 1 - j))));
        }
        if (j >= 1) {
            const V nextTap = L::splat(gain * Stage::side(j - 1));
#pragma GCC unroll 4
            for (int r = 0; r < kCount; ++r) {
                const float* m = mid + r * W;
                second[r] = L::add(second[r], L::mul(nextTap, L::add(L::load(m + j - 1), L::load(m - j))));
            }
        }
    }
#pragma GCC unroll 4
    for (int r = 0; r < kCount; ++r) sum[r] = L::add(first[r], second[r]);
}

// kCount vectors of interpolated samples from mid onwards, each with its
// input, to high.
template <class L, class Stage, int kCount>
VORLIX_STEP_INLINE void interpolateVectors(const float* mid, float* high) {
    typename L::V sum[static_cast<std::size_t>(kCount)];
    pairSums<L, Stage, kCount>(mid, 2.0f, sum);
#pragma GCC unroll 4
    for (int r = 0; r < kCount; ++r) {
        L::storeInterleaved(high + 2 * r * L::kWidth, L::flushed(sum[r]), L::load(mid + r * L::kWidth));
    }
}

template <class L, class Stage>
inline void upRun(const float* line, float* high, uint32_t frames) {
    constexpr uint32_t W = L::kWidth;
    constexpr uint32_t kStep = W * kVectorsPerStep;
    const float* mid = line + Stage::K;
    uint32_t i = 0;
    for (; i + kStep <= frames; i += kStep) interpolateVectors<L, Stage, kVectorsPerStep>(mid + i, high + 2 * i);
    for (; i + W <= frames; i += W) interpolateVectors<L, Stage, 1>(mid + i, high + 2 * i);
    for (; i < frames; ++i) {
        high[2 * i] = interpolatedSample<Stage>(mid + i);
        high[2 * i + 1] = mid[i];
    }
}

// kCount vectors of outputs from mid and centre onwards, to out.
template <class L, class Stage, int kCount>
VORLIX_STEP_INLINE void decimateVectors(const float* mid, const float* centre, float* out) {
    typename L::V sum[static_cast<std::size_t>(kCount)];
    pairSums<L, Stage, kCount>(mid, 1.0f, sum);
    const typename L::V half = L::splat(0.5f);
#pragma GCC unroll 4
    for (int r = 0; r < kCount; ++r) {
        const int at = r * L::kWidth;
        L::store(out + at, L::flushed(L::add(sum[r], L::mul(half, L::load(centre + at)))));
    }
}

template <class L, class Stage>
inline void downRun(const float* side, const float* centre, float* out, uint32_t frames) {
    constexpr uint32_t W = L::kWidth;
    constexpr uint32_t kStep = W * kVectorsPerStep;
    const float* mid = side + Stage::K;
    uint32_t i = 0;
    for (; i + kStep <= frames; i += kStep) decimateVectors<L, Stage, kVectorsPerStep>(mid + i, centre + i, out + i);
    for (; i + W <= frames; i += W) decimateVectors<L, Stage, 1>(mid + i, centre + i, out + i);
    for (; i < frames; ++i) out[i] = decimatedSample<Stage>(mid + i, centre[i]);
}

template <class L>
inline void take(float* line, const float* from, uint32_t count) {
    constexpr uint32_t W = L::kWidth;
    uint32_t i = 0;
    for (; i + W <= count; i += W) L::store(line + i, L::flushed(L::load(from + i)));
    for (; i < count; ++i) line[i] = flushed(from[i]);
}

template <class L>
inline void split(float* first, float* second, const float* from, uint32_t pairs) {
    constexpr uint32_t W = L::kWidth;
    uint32_t i = 0;
    for (; i + W <= pairs; i += W) {
        typename L::V firsts, seconds;
        L::deinterleave(from + 2 * i, firsts, seconds);
        L::store(first + i, L::flushed(firsts));
        L::store(second + i, L::flushed(seconds));
    }
    for (; i < pairs; ++i) {
        first[i] = flushed(from[2 * i]);
        second[i] = flushed(from[2 * i + 1]);
    }
}

// A body's table over its lane type.
template <class L>
struct LaneRuns {
    static constexpr HalfbandRuns kRuns = {
        {upRun<L, Stage1>, upRun<L, Stage2>, upRun<L, Stage3>},
        {downRun<L, Stage1>, downRun<L, Stage2>, downRun<L, Stage3>},
        take<L>,
        split<L>,
    };
};

#undef VORLIX_STEP_INLINE

}  // namespace
}  // namespace vorlix_oversampling
