// How the effect chain's settings move, as CSV for bench/effect_steps.gp:
// a full-range step of Drive, Output, Mix and Bypass at 5 ms, each read
// off the chain's output frame by frame at 48 kHz, and a sine of 200 Hz
// through a Quality change from Exact to 4x at 5 ms.
//
//   effect_steps > steps.csv && gnuplot -e "data='steps.csv'; out='steps.png'" bench/effect_steps.gp
//
// Columns: ms; drive_db and output_db (the gain, in dB, as the output shows
// it; -24 -> +36 and -36 -> +24); mix (the processed share, 0 -> 1);
// bypass (the dry share, 0 -> 1); quality_level (the output's level through
// the change); sine_exact_to_4x (the sine's samples through it).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "effect_chain.h"
#include "saturate_kernel.h"

namespace {

using vorlix_effect::EffectChain;
using vorlix_effect::Shaper;

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kFrames = 2400;  // 50 ms
constexpr uint32_t kStep = 240;     // at 5 ms

void unchanged(void*, const float* in, float* out, uint32_t frames, float) {
    for (uint32_t i = 0; i < frames; ++i) out[i] = in[i];
}

// Every sample the threshold: a processed signal of 1 where the dry one is 0.
void threshold(void*, const float*, float* out, uint32_t frames, float value) {
    for (uint32_t i = 0; i < frames; ++i) out[i] = value;
}

// The module's curve at T = 0.5, as the kernel defines it.
void moduleCurve(void*, const float* in, float* out, uint32_t frames, float) {
    vorlix::saturateSpanReference(in, out, static_cast<int32_t>(frames), 0.5f);
}

struct Track {
    void (*shape)(void*, const float*, float*, uint32_t, float);
    void (*before)(EffectChain&);
    void (*after)(EffectChain&);
    float input;  // every frame; NaN: the 200 Hz sine
};

// The chain's output for one step, frames 0..kFrames, the change at kStep.
std::vector<float> trackOf(const Track& track) {
    EffectChain chain;
    const Shaper shaper{nullptr, track.shape};
    track.before(chain);
    if (!chain.prepare(kRate, 64, 1, &shaper)) return std::vector<float>(kFrames, NAN);
    std::vector<float> samples(kFrames, track.input);
    if (std::isnan(track.input)) {
        for (uint32_t i = 0; i < kFrames; ++i) samples[i] = static_cast<float>(0.8 * std::sin(2.0 * kPi * 200.0 * i / kRate));
    }
    const float* in[1] = {samples.data()};
    float* out[1] = {samples.data()};
    chain.run(in, out, 0, kStep, 1.0f);
    track.after(chain);
    for (uint32_t at = kStep; at < kFrames; at += 64) chain.run(in, out, at, at + 64 < kFrames ? at + 64 : kFrames, 1.0f);
    return samples;
}

}  // namespace

int main() {
    const Track tracks[] = {
        {unchanged, [](EffectChain& c) { c.setDrive(-24.0f); }, [](EffectChain& c) { c.setDrive(36.0f); }, 1.0f},
        {unchanged, [](EffectChain& c) { c.setOutput(-36.0f); }, [](EffectChain& c) { c.setOutput(24.0f); }, 1.0f},
        {threshold, [](EffectChain& c) { c.setMix(0.0f); }, [](EffectChain& c) { c.setMix(1.0f); }, 0.0f},
        // Output 1 - dry share: the dry signal is 0, the processed 1.
        {threshold, [](EffectChain& c) { c.setBypass(false); }, [](EffectChain& c) { c.setBypass(true); }, 0.0f},
        {threshold, [](EffectChain& c) { c.setFactor(1); }, [](EffectChain& c) { c.setFactor(4); }, 0.0f},
        {moduleCurve, [](EffectChain& c) { c.setFactor(1); }, [](EffectChain& c) { c.setFactor(4); }, NAN},
    };
    std::vector<std::vector<float>> columns;
    for (const Track& track : tracks) columns.push_back(trackOf(track));
    std::printf("ms,drive_db,output_db,mix,bypass,quality_level,sine_exact_to_4x\n");
    for (uint32_t i = 0; i < kFrames; ++i) {
        std::printf("%.5f,%.6f,%.6f,%.7f,%.7f,%.7f,%.7f\n", 1000.0 * i / kRate, 20.0 * std::log10(columns[0][i]),
                    20.0 * std::log10(columns[1][i]), columns[2][i], 1.0 - columns[3][i], columns[4][i], columns[5][i]);
    }
    return 0;
}
