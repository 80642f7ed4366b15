// Aliasing as it is measured here: a sine through a shaper at the base rate
// or behind an Oversampler, and the power of everything in the output that
// is not DC or a harmonic of the sine, against the fundamental's ("ASR"),
// from a Blackman-Harris window over 2^16 samples after the filters have
// settled. For the tests and the benchmarks, not part of the library.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vorlix_oversampling::measure {

constexpr uint32_t kWindowLength = 1u << 16;
constexpr uint32_t kSettling = 8192;  // samples run before the window

// A shaper at the high rate, in place.
using Shaper = std::function<void(float* samples, uint32_t count)>;

struct SineCase {
    double frequency;   // Hz
    double amplitude;
    double sampleRate;  // Hz
};

struct Aliasing {
    double ratioDb;        // the power that is not DC or a harmonic, against the fundamental's
    double fundamentalDb;  // the fundamental's power, against a full-scale sine through nothing
};

// The sine of `sine`, kSettling + kWindowLength samples, as floats.
std::vector<float> sineSamples(const SineCase& sine);

// `sine` through `shaper` at `factor` (1: the shaper alone at the base
// rate), in blocks of `blockFrames`.
std::vector<float> shapedSine(const SineCase& sine, int factor, const Shaper& shaper, uint32_t blockFrames = 1024);

// The measure of the last kWindowLength samples of `output`, a sine at
// sine.frequency; with `bandTop` (Hz), of what lies below it only.
Aliasing aliasingOf(const std::vector<float>& output, const SineCase& sine, double bandTop = 0.0);

// The spectrum aliasingOf measures, bin by bin up to half the rate: each
// bin's power in dB against the fundamental's peak bin, and whether it is
// counted as aliasing (false for the bins of DC, the fundamental and its
// harmonics below half the rate). For pictures.
struct SpectrumBin {
    double frequency;  // Hz
    double levelDb;
    bool counted;
};
std::vector<SpectrumBin> spectrumOf(const std::vector<float>& output, const SineCase& sine);

// The level (dB against 1) and phase (radians) of the component at
// `frequency` of `samples`, by a least-squares fit of a sine and a cosine
// over them: for filters' responses and delays.
struct Component {
    double levelDb;
    double phase;
};
Component componentAt(const float* samples, uint32_t count, double frequency, double sampleRate);

}  // namespace vorlix_oversampling::measure
