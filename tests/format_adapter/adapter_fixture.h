// What the adapter's tests share: signals with the curve's edge cases, the
// module's samples as the kernel's definition gives them (every body of the
// module gives these bits), and a core run over whole signals.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "saturate_kernel.h"
#include "saturator_core.h"

namespace adapter_test {

using vorlix_adapter::SaturatorCore;
using Signal = std::vector<float>;

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A fixed pseudo-random signal over -3T..3T with the inputs that matter at
// the curve's edges mixed in: both zeros, both infinities, a NaN, a
// subnormal, and values right at 2T.
inline Signal edgyNoise(uint32_t frames, float threshold, uint32_t seed = 1) {
    const float oddities[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              1e-41f,
                              2.0f * threshold,
                              -2.0f * threshold};
    Signal s(frames);
    uint32_t state = seed;
    for (uint32_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        s[i] = i % 13 == 5 ? oddities[(i / 13) % 8]
                           : 3.0f * threshold * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

inline Signal sine(double hertz, double amplitude, uint32_t frames) {
    Signal s(frames);
    for (uint32_t i = 0; i < frames; ++i) s[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hertz * i / kRate));
    return s;
}

// The module's samples of `input` at `threshold`.
inline Signal moduleCurve(const Signal& input, float threshold) {
    Signal out(input.size());
    vorlix::saturateSpanReference(input.data(), out.data(), static_cast<int32_t>(input.size()), threshold);
    return out;
}

// The index of the first sample in [from, to) whose bits differ, or -1.
inline long firstDifference(const Signal& want, const Signal& got, size_t from = 0, size_t to = SIZE_MAX) {
    if (want.size() != got.size()) return 0;
    if (to > want.size()) to = want.size();
    for (size_t i = from; i < to; ++i) {
        if (bitsOf(want[i]) != bitsOf(got[i])) return static_cast<long>(i);
    }
    return -1;
}

// A core of `channels` channels opened at kRate.
inline void open(SaturatorCore& core, uint32_t maxFrames = 4096) { ASSERT_TRUE(core.open(kRate, maxFrames)); }

// The core over whole signals in blocks of `block` frames, separate input
// and output buffers; the outputs.
inline std::vector<Signal> runSignals(SaturatorCore& core, const std::vector<Signal>& inputs, uint32_t block) {
    std::vector<Signal> outputs(inputs.size(), Signal(inputs[0].size(), 0.0f));
    const float* in[2] = {};
    float* out[2] = {};
    for (size_t c = 0; c < inputs.size(); ++c) {
        in[c] = inputs[c].data();
        out[c] = outputs[c].data();
    }
    const auto frames = static_cast<uint32_t>(inputs[0].size());
    for (uint32_t at = 0; at < frames; at += block) core.run(in, out, at, at + block < frames ? at + block : frames);
    return outputs;
}

}  // namespace adapter_test
