// What the benchmarks share: their input signals, and the walk through a
// stretch of signal block by block, so that a branchy loop cannot learn one
// block's pattern by heart.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// limit = 2T = sqrt(2): a sine at drive 2 clips for half of its period.
const float kThreshold = 0.70710678f;

struct Input {
    const char* name;
    std::vector<float> samples;
};

// A sine at 44.1 kHz. Steady: 440 Hz, so its clip pattern repeats about
// every 100 samples. Wandering: the frequency drifts at random between 220
// and 880 Hz, so that no pattern repeats within a branch predictor's reach.
inline std::vector<float> sine(double drive, int32_t length, bool wandering) {
    constexpr double kPi = 3.14159265358979323846;
    std::mt19937 random(777);
    std::normal_distribution<double> step(0.0, 4.0);
    std::vector<float> s(static_cast<size_t>(length));
    double phase = 0.0;
    double hertz = 440.0;
    for (int32_t i = 0; i < length; ++i) {
        if (!wandering) phase = 2.0 * kPi * 440.0 * i / 44100.0;
        s[static_cast<size_t>(i)] = static_cast<float>(drive * std::sin(phase));
        if (wandering) {
            hertz = std::fmin(880.0, std::fmax(220.0, hertz + step(random)));
            phase += 2.0 * kPi * hertz / 44100.0;
        }
    }
    return s;
}

inline std::vector<float> noise(double drive, int32_t length) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> uniform(-drive, drive);
    std::vector<float> s(static_cast<size_t>(length));
    for (float& v : s) v = static_cast<float>(uniform(random));
    return s;
}

// Runs `process(at, block)` for consecutive blocks of a stretch of `length`
// samples, wrapping to its start, and reports nanoseconds per sample.
template <typename Process>
void walkBlocks(benchmark::State& state, int32_t length, Process process) {
    const int32_t block = static_cast<int32_t>(state.range(0));
    int32_t at = 0;
    for (auto _ : state) {
        process(at, block);
        benchmark::ClobberMemory();
        at += block;
        if (at + block > length) at = 0;
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * block,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace bench
