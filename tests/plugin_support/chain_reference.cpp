/*
 * Runs the effect chain itself over whole signals, split at the frame of each setting, so that a
 * change is made before that very sample is processed. The rest feeds such a run or measures
 * signals: inputs, lists of moves, a plain delay, a phase delay and a checksum. A move carries the
 * value sent and the value held in its place, and settingsOf and valuesAfter pass on the held one.
 */
#include "chain_reference.h"

#include <cmath>
#include <cstring>

#include "effect_chain.h"
#include "portable_signals.h"

namespace plugin_test {

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// The module's own samples at the chain's threshold, a call at a time.
void moduleShape(void*, const float* in, float* out, uint32_t frames, float threshold) {
    const std::vector<float> samples = moduleOutput(std::vector<float>(in, in + frames), threshold);
    std::memcpy(out, samples.data(), frames * sizeof(float));
}

// A value between two steps takes the lower one, so 2.6 gives 4; below 1, and for a NaN, the
// factor is 1.
int factorOf(float quality) { return quality >= 3.0f ? 8 : quality >= 2.0f ? 4 : quality >= 1.0f ? 2 : 1; }

// The threshold goes into the caller's variable because run takes it with each call; the other
// settings are handed to the chain.
void apply(vorlix_effect::EffectChain& chain, float& threshold, uint32_t id, float value) {
    switch (id) {
        case kThreshold: threshold = value; break;
        case kDrive: chain.setDrive(value); break;
        case kOutput: chain.setOutput(value); break;
        case kMix: chain.setMix(value / 100.0f); break;
        case kQuality: chain.setFactor(factorOf(value)); break;
        case kBypass: chain.setBypass(value != 0.0f); break;
        default: break;
    }
}

}  // namespace

// Takes one or two channels, all as long as the first, and settings in ascending order of frame.
Signals chainOutput(const Signals& inputs, const Values& start, const std::vector<Setting>& settings) {
    const int channels = static_cast<int>(inputs.size());
    const auto frames = static_cast<uint32_t>(inputs[0].size());
    Signals outputs(inputs.size(), std::vector<float>(frames, 0.0f));
    vorlix_effect::EffectChain chain;
    float threshold = start.threshold;
    for (uint32_t id = 0; id < kParameterCount; ++id) apply(chain, threshold, id, start.get(id));
    const vorlix_effect::Shaper shapers[2] = {{nullptr, moduleShape}, {nullptr, moduleShape}};
    // A refused prepare gives silence of the input's length.
    if (!chain.prepare(kRate, 4096, channels, shapers)) return outputs;
    const float* in[2] = {};
    float* out[2] = {};
    for (int c = 0; c < channels; ++c) {
        in[c] = inputs[static_cast<size_t>(c)].data();
        out[c] = outputs[static_cast<size_t>(c)].data();
    }
    uint32_t done = 0;
    for (const Setting& setting : settings) {
        // Frames past the end are cut to the length. With settings at 250 and 1300 the runs are 0
        // to 250, 250 to 1300 and 1300 to the end; several at one frame are applied together, with
        // no run between them.
        const uint32_t at = setting.frame < frames ? setting.frame : frames;
        if (at > done) chain.run(in, out, done, at, threshold);
        done = at > done ? at : done;
        apply(chain, threshold, setting.id, setting.value);
    }
    if (frames > done) chain.run(in, out, done, frames, threshold);
    return outputs;
}

Move move(uint32_t frame, uint32_t id, float value) { return {frame, id, static_cast<double>(value), value}; }

std::vector<Setting> settingsOf(const std::vector<Move>& moves) {
    std::vector<Setting> settings;
    for (const Move& m : moves) settings.push_back({m.frame, m.id, m.held});
    return settings;
}

std::vector<MoveCase> moveCases() {
    const double nan = std::nan("");
    Values fourTimes;
    fourTimes.quality = 2.0f;
    Values away = {0.5f, 6.0f, -6.0f, 80.0f, 1.0f, 0.0f};
    Values eightDriven = {0.5f, 6.0f, 0.0f, 100.0f, 3.0f, 0.0f};
    // In the last case the value sent and the value held differ: 1e9 is held at the range's end,
    // 36, a NaN as 0, and a stepped 2.6 as 3.
    return {
        {"Drive at frame 301", Values{}, {move(301, kDrive, 9.0f)}},
        {"Output at frame 700", Values{}, {move(700, kOutput, -12.0f)}},
        {"Mix to 0 at frame 5, to 70 at 1500", Values{}, {move(5, kMix, 0.0f), move(1500, kMix, 70.0f)}},
        {"Quality to 4x at frame 100", Values{}, {move(100, kQuality, 2.0f)}},
        {"Quality to 2x and back to Exact within the fade", Values{}, {move(50, kQuality, 1.0f), move(90, kQuality, 0.0f)}},
        {"Bypass on at frame 250, off at 1300", Values{}, {move(250, kBypass, 1.0f), move(1300, kBypass, 0.0f)}},
        {"the threshold's steps in 4x", fourTimes, {move(333, kThreshold, 0.2f), move(334, kThreshold, 1.5f)}},
        {"four at one frame in 8x", eightDriven,
         {move(777, kDrive, -3.0f), move(777, kOutput, 6.0f), move(777, kMix, 40.0f), move(777, kThreshold, 0.3f)}},
        {"from away from rest back to it", away,
         {move(200, kQuality, 0.0f), move(1000, kDrive, 0.0f), move(1000, kOutput, 0.0f), move(1000, kMix, 100.0f)}},
        {"values beyond the ranges, held", Values{},
         {{100, kDrive, 1e9, 36.0f}, {200, kOutput, nan, 0.0f}, {300, kMix, -5.0, 0.0f},
          {400, kQuality, 2.6, 3.0f}, {500, kBypass, 0.4, 0.0f}, {900, kBypass, 0.6, 1.0f}}},
    };
}

// Moves are applied in order, so the last for an id wins: Mix to 0 and then to 70 leaves 70.
Values valuesAfter(const MoveCase& c) {
    Values values = c.start;
    for (const Move& m : c.moves) values.set(m.id, m.held);
    return values;
}

Signals program(int channels, size_t frames) {
    Signals signals;
    uint32_t state = 1234;
    for (int c = 0; c < channels; ++c) {
        std::vector<float> s = portableSine(c == 0 ? 220.0 : 1370.0, 0.8, frames);
        for (float& v : s) {
            // The state carries over from one channel to the next, so the channels get different
            // noise, repeated exactly on another call.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly and give -1 to just under 1, so the noise stays
            // within 0.4.
            v += 0.4f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        }
        signals.push_back(s);
    }
    return signals;
}

uint32_t latencyOfQuality(float quality) { return vorlix_effect::EffectChain::latencyOf(factorOf(quality)); }
uint32_t tailOfQuality(float quality) { return vorlix_effect::EffectChain::tailOf(factorOf(quality)); }

std::vector<float> delayed(const std::vector<float>& input, uint32_t frames) {
    std::vector<float> out(input.size(), 0.0f);
    // The length stays, so the last samples fall away; a delay as long as the input leaves
    // silence.
    for (size_t k = frames; k < input.size(); ++k) out[k] = input[k - frames];
    return out;
}

std::vector<float> portableSine(double hertz, double amplitude, size_t frames) {
    return test_signals::portableSine(hertz, amplitude, kRate, frames);
}

// Correlates both signals with one frequency and compares the phases; a positive result means the
// output is later. At 1000 Hz a frame is 2 pi / 48 of phase, so a delay of 3 frames gives a lag of
// about 0.393 and comes back as 3.
double phaseDelay(const std::vector<float>& input, const std::vector<float>& output, double hertz, size_t from,
                  size_t count) {
    const double w = 2.0 * kPi * hertz / kRate;
    double inRe = 0.0, inIm = 0.0, outRe = 0.0, outIm = 0.0;
    for (size_t n = from; n < from + count; ++n) {
        const double c = std::cos(w * static_cast<double>(n)), s = std::sin(w * static_cast<double>(n));
        inRe += input[n] * c;
        inIm -= input[n] * s;
        outRe += output[n] * c;
        outIm -= output[n] * s;
    }
    // Brought within half a period either way, so at 1000 Hz a delay beyond 24 frames comes back
    // as another value.
    double lag = std::atan2(inIm, inRe) - std::atan2(outIm, outRe);
    while (lag <= -kPi) lag += 2.0 * kPi;
    while (lag > kPi) lag -= 2.0 * kPi;
    return lag / w;
}

uint64_t checksumOf(const Signals& signals) { return test_signals::checksumOf(signals); }

Signals checksumProgram() { return test_signals::stereoProgram(); }

// Frames ascend, as chainOutput needs; the input must be longer than 90017 frames for the last
// setting to be heard.
std::vector<Setting> checksumScript() {
    return {
        {4000, kDrive, 12.0f},      {9000, kOutput, -6.0f},   {15000, kQuality, 1.0f},  {25000, kMix, 50.0f},
        {30001, kThreshold, 0.25f}, {36000, kQuality, 2.0f},  {45000, kBypass, 1.0f},   {52000, kBypass, 0.0f},
        {58000, kQuality, 3.0f},    {66000, kDrive, -6.0f},   {66000, kOutput, 3.0f},   {75000, kQuality, 0.0f},
        {84000, kMix, 100.0f},      {84000, kDrive, 0.0f},    {84000, kOutput, 0.0f},   {90017, kThreshold, 2.0f},
    };
}

}  // namespace plugin_test
