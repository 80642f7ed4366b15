// What the effect chain's tests share: shapers (the module's curve as the
// kernel defines it, and plain ones that show the chain's own arithmetic),
// a chain run over whole signals in blocks, the settings, and signals.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect_chain.h"
#include "saturate_kernel.h"

namespace effect_test {

using vorlix_effect::EffectChain;
using vorlix_effect::Shaper;
using Signal = std::vector<float>;

constexpr double kRate = 48000.0;
constexpr uint32_t kMaxBlock = 4096;
// 20 ms and 10 ms at 48 kHz.
constexpr uint32_t kRampFrames = 960;
constexpr uint32_t kQualityFadeFrames = 480;
constexpr double kPi = 3.14159265358979323846;

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The module's curve, as the kernel's definition computes it: every body of
// the module gives these bits.
inline void moduleCurve(void*, const float* in, float* out, uint32_t frames, float threshold) {
    vorlix::saturateSpanReference(in, out, static_cast<int32_t>(frames), threshold);
}
inline Shaper moduleShaper() { return Shaper{nullptr, moduleCurve}; }

// The samples as they come (the threshold ignored): what the chain does
// around the shaper, alone.
inline void unchanged(void*, const float* in, float* out, uint32_t frames, float) {
    if (in != out) std::memmove(out, in, frames * sizeof(float));
}
inline Shaper unchangedShaper() { return Shaper{nullptr, unchanged}; }

// Every sample the threshold itself: a processed signal that differs from
// any input.
inline void threshold(void*, const float*, float* out, uint32_t frames, float value) {
    for (uint32_t i = 0; i < frames; ++i) out[i] = value;
}
inline Shaper thresholdShaper() { return Shaper{nullptr, threshold}; }

struct Settings {
    float drive = 0.0f;
    float output = 0.0f;
    float mix = 1.0f;
    int factor = 1;
    bool bypass = false;
};

inline void apply(EffectChain& chain, const Settings& s) {
    chain.setDrive(s.drive);
    chain.setOutput(s.output);
    chain.setMix(s.mix);
    chain.setFactor(s.factor);
    chain.setBypass(s.bypass);
}

// A chain of `channels` channels, each with `shaper`, prepared at kRate for
// kMaxBlock frames.
inline void prepare(EffectChain& chain, int channels, Shaper shaper, const Settings& settings = Settings{}) {
    apply(chain, settings);
    const Shaper shapers[2] = {shaper, shaper};
    ASSERT_TRUE(chain.prepare(kRate, kMaxBlock, channels, shapers));
}

// Runs frames [from, to) of every channel's signal in place in `signals`.
inline void runInPlace(EffectChain& chain, std::vector<Signal>& signals, uint32_t from, uint32_t to,
                       float threshold = 0.5f) {
    const float* inputs[2] = {};
    float* outputs[2] = {};
    for (size_t c = 0; c < signals.size(); ++c) {
        inputs[c] = signals[c].data();
        outputs[c] = signals[c].data();
    }
    chain.run(inputs, outputs, from, to, threshold);
}

// The chain over whole signals in blocks of `block` frames, separate input
// and output buffers; the outputs.
inline std::vector<Signal> runSignals(EffectChain& chain, const std::vector<Signal>& inputs, uint32_t block,
                                      float threshold = 0.5f) {
    std::vector<Signal> outputs(inputs.size(), Signal(inputs[0].size(), 0.0f));
    const float* in[2] = {};
    float* out[2] = {};
    for (size_t c = 0; c < inputs.size(); ++c) {
        in[c] = inputs[c].data();
        out[c] = outputs[c].data();
    }
    const auto frames = static_cast<uint32_t>(inputs[0].size());
    for (uint32_t at = 0; at < frames; at += block) {
        chain.run(in, out, at, at + block < frames ? at + block : frames, threshold);
    }
    return outputs;
}

// Settings that take effect at a frame.
struct Change {
    uint32_t frame;
    Settings settings;
};

// The chain over whole signals in place, the blocks cut at every change and
// otherwise at the lengths `blocks` gives in turn (a list that repeats).
inline void runScript(EffectChain& chain, std::vector<Signal>& signals, const std::vector<Change>& changes,
                      const std::vector<uint32_t>& blocks, float threshold = 0.5f) {
    const auto frames = static_cast<uint32_t>(signals[0].size());
    size_t next = 0, block = 0;
    for (uint32_t at = 0; at < frames;) {
        while (next < changes.size() && changes[next].frame <= at) apply(chain, changes[next++].settings);
        uint32_t end = at + blocks[block++ % blocks.size()];
        if (end > frames) end = frames;
        if (next < changes.size() && changes[next].frame < end) end = changes[next].frame;
        runInPlace(chain, signals, at, end, threshold);
        at = end;
    }
}

inline Signal sine(double hertz, double amplitude, uint32_t frames, double phase = 0.0) {
    Signal s(frames);
    for (uint32_t i = 0; i < frames; ++i) s[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hertz * i / kRate + phase));
    return s;
}

// A fixed pseudo-random signal in -amplitude..amplitude, the same on every
// build (integer steps only).
inline Signal noise(uint32_t frames, float amplitude, uint32_t seed = 1) {
    Signal s(frames);
    uint32_t state = seed;
    for (float& v : s) {
        state = state * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// The index of the first sample in [from, to) whose bits differ, or -1.
inline long firstDifference(const Signal& expected, const Signal& actual, size_t from = 0, size_t to = SIZE_MAX) {
    if (expected.size() != actual.size()) return 0;
    if (to > expected.size()) to = expected.size();
    for (size_t i = from; i < to; ++i) {
        if (bitsOf(expected[i]) != bitsOf(actual[i])) return static_cast<long>(i);
    }
    return -1;
}

// The largest change from one sample to the next in [from, to).
inline double largestStep(const Signal& s, size_t from = 0, size_t to = SIZE_MAX) {
    double largest = 0.0;
    if (to > s.size()) to = s.size();
    for (size_t i = from + 1; i < to; ++i) largest = std::fmax(largest, std::fabs(static_cast<double>(s[i]) - s[i - 1]));
    return largest;
}

}  // namespace effect_test
