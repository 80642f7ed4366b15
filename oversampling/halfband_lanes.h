// The vector bodies, written once over a lane type: consecutive output
// samples, one in each lane, each lane doing the definition's operations in
// the definition's order (halfband_definition.h). Each body's file builds
// them with its own instruction set; hence the unnamed namespace. A lane
// type L provides
//   V, kWidth                    the vector and its lanes;
//   load, splat, add, mul, flushed, store, storeInterleaved(p, even, odd)
//                                (p[2i] = even[i], p[2i+1] = odd[i]).
// Four vectors a step keep four independent sums in flight, while the
// 32-bit build still holds a step's values in its eight vector registers.
// What is left of a block after the last whole vector is the definition's
// own loop, built with the same instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halfband_bodies.h"
#include "halfband_definition.h"

namespace vorlix_oversampling {
namespace {

constexpr int kVectorsPerStep = 4;

// kCount vectors of interpolated samples from mid onwards, each with its
// input, to high.
template <class L, class Stage, int kCount>
inline void interpolateVectors(const float* mid, float* high) {
    using V = typename L::V;
    constexpr int K = Stage::K;
    constexpr int W = L::kWidth;
    V sum[static_cast<std::size_t>(kCount)];
    const V outer = L::splat(2.0f * Stage::side(K - 1));
    for (int r = 0; r < kCount; ++r) {
        sum[r] = L::mul(outer, L::add(L::load(mid + r * W + K - 1), L::load(mid + r * W - K)));
    }
#pragma GCC unroll 32
    for (int j = K - 2; j >= 0; --j) {
        const V tap = L::splat(2.0f * Stage::side(j));
        for (int r = 0; r < kCount; ++r) {
            sum[r] = L::add(sum[r], L::mul(tap, L::add(L::load(mid + r * W + j), L::load(mid + r * W - 1 - j))));
        }
    }
    for (int r = 0; r < kCount; ++r) {
        L::storeInterleaved(high + 2 * r * W, L::flushed(sum[r]), L::load(mid + r * W));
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
inline void decimateVectors(const float* mid, const float* centre, float* out) {
    using V = typename L::V;
    constexpr int K = Stage::K;
    constexpr int W = L::kWidth;
    V sum[static_cast<std::size_t>(kCount)];
    const V outer = L::splat(Stage::side(K - 1));
    for (int r = 0; r < kCount; ++r) {
        sum[r] = L::mul(outer, L::add(L::load(mid + r * W + K - 1), L::load(mid + r * W - K)));
    }
#pragma GCC unroll 32
    for (int j = K - 2; j >= 0; --j) {
        const V tap = L::splat(Stage::side(j));
        for (int r = 0; r < kCount; ++r) {
            sum[r] = L::add(sum[r], L::mul(tap, L::add(L::load(mid + r * W + j), L::load(mid + r * W - 1 - j))));
        }
    }
    const V half = L::splat(0.5f);
    for (int r = 0; r < kCount; ++r) {
        L::store(out + r * W, L::flushed(L::add(sum[r], L::mul(half, L::load(centre + r * W)))));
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

// A body's table over its lane type.
template <class L>
struct LaneRuns {
    static constexpr HalfbandRuns kRuns = {
        {upRun<L, Stage1>, upRun<L, Stage2>, upRun<L, Stage3>},
        {downRun<L, Stage1>, downRun<L, Stage2>, downRun<L, Stage3>},
    };
};

}  // namespace
}  // namespace vorlix_oversampling
