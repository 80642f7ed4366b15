// Drive, Output and Mix move to a new setting over 20 ms and Bypass
// crossfades over 20 ms: a full-range step of each never jumps, walks in
// equal steps (decibels for the gains, the amount for Mix and Bypass) and
// lands on the setting exactly, 960 frames at 48 kHz after the change.
#include <cmath>

#include "decibels.h"
#include "effect_fixture.h"

namespace effect_test {
namespace {

using vorlix_effect::exactExp2;
using vorlix_effect::gainOfDecibels;

TEST(EffectDecibels, GainsAreTenToTheTwentiethAndExactAtUnity) {
    EXPECT_EQ(gainOfDecibels(0.0), 1.0);
    for (int k = -60; k <= 60; ++k) EXPECT_EQ(exactExp2(k), std::ldexp(1.0, k)) << k;
    double worst = 0.0;
    for (int step = -6000; step <= 6000; ++step) {
        const double decibels = step * 0.01;
        const double expected = std::pow(10.0, decibels / 20.0);
        worst = std::fmax(worst, std::fabs(gainOfDecibels(decibels) - expected) / expected);
    }
    EXPECT_LT(worst, 1e-14);
}

// What a step looks like at the output, frame by frame: the level in dB for
// the gains, the amount for Mix and Bypass.
struct Step {
    const char* name;
    Settings before;
    Settings after;
    Shaper shaper;
    float input;      // every frame
    float threshold;  // what thresholdShaper gives
    bool decibels;
    double start, end;  // the level before and after
};

const Step kFullRangeSteps[] = {
    // The processed signal is the input: the output is the drive's gain.
    {"drive up", {-24, 0, 1, 1, false}, {36, 0, 1, 1, false}, unchangedShaper(), 1.0f, 0.5f, true, -24, 36},
    {"drive down", {36, 0, 1, 1, false}, {-24, 0, 1, 1, false}, unchangedShaper(), 1.0f, 0.5f, true, 36, -24},
    {"output up", {0, -36, 1, 1, false}, {0, 24, 1, 1, false}, unchangedShaper(), 1.0f, 0.5f, true, -36, 24},
    {"output down", {0, 24, 1, 1, false}, {0, -36, 1, 1, false}, unchangedShaper(), 1.0f, 0.5f, true, 24, -36},
    // Processed 1, dry 0: the output is the processed share.
    {"mix up", {0, 0, 0, 1, false}, {0, 0, 1, 1, false}, thresholdShaper(), 0.0f, 1.0f, false, 0, 1},
    {"mix down", {0, 0, 1, 1, false}, {0, 0, 0, 1, false}, thresholdShaper(), 0.0f, 1.0f, false, 1, 0},
    {"bypass on", {0, 0, 1, 1, false}, {0, 0, 1, 1, true}, thresholdShaper(), 0.0f, 1.0f, false, 1, 0},
    {"bypass off", {0, 0, 1, 1, true}, {0, 0, 1, 1, false}, thresholdShaper(), 0.0f, 1.0f, false, 0, 1},
};

double levelOf(float sample, bool decibels) { return decibels ? 20.0 * std::log10(sample) : sample; }

TEST(EffectRamps, AFullRangeStepOfEachSettingMovesInEqualStepsOver20ms) {
    constexpr uint32_t kChange = 1000;
    constexpr uint32_t kFrames = 4000;
    for (const Step& step : kFullRangeSteps) {
        SCOPED_TRACE(step.name);
        EffectChain chain;
        prepare(chain, 1, step.shaper, step.before);
        std::vector<Signal> signal = {Signal(kFrames, step.input)};
        // In blocks of 100: the change falls inside the chain's chunks.
        for (uint32_t at = 0; at < kChange; at += 100) runInPlace(chain, signal, at, at + 100, step.threshold);
        apply(chain, step.after);
        for (uint32_t at = kChange; at < kFrames; at += 100) runInPlace(chain, signal, at, at + 100, step.threshold);
        const Signal& out = signal[0];

        const double perFrame = (step.end - step.start) / kRampFrames;
        EXPECT_NEAR(levelOf(out[kChange - 1], step.decibels), step.start, 1e-5);
        double worstStep = 0.0;
        for (uint32_t i = kChange; i < kChange + kRampFrames; ++i) {
            const double moved = levelOf(out[i], step.decibels) - levelOf(out[i - 1], step.decibels);
            worstStep = std::fmax(worstStep, std::fabs(moved - perFrame));
        }
        // Equal steps (to float rounding of the samples), so no step larger.
        EXPECT_LT(worstStep, step.decibels ? 1e-4 : 1e-6);
        // On the setting exactly at the last frame of the move, then held.
        const float expectedEnd = step.decibels ? static_cast<float>(gainOfDecibels(step.end)) * step.input
                                                : static_cast<float>(step.end);
        EXPECT_NE(out[kChange + kRampFrames - 2], expectedEnd);
        for (uint32_t i = kChange + kRampFrames - 1; i < kFrames; ++i) ASSERT_EQ(out[i], expectedEnd) << "frame " << i;
    }
}

// Sent back halfway, a move turns where it stands and takes 20 ms from
// there; the setting sent twice does not start it over.
TEST(EffectRamps, AMoveTurnsWhereItStands) {
    EffectChain chain;
    prepare(chain, 1, unchangedShaper());
    std::vector<Signal> signal = {Signal(4000, 1.0f)};
    runInPlace(chain, signal, 0, 10);
    chain.setDrive(36.0f);
    runInPlace(chain, signal, 10, 250);
    chain.setDrive(36.0f);
    runInPlace(chain, signal, 250, 490);
    chain.setDrive(0.0f);
    runInPlace(chain, signal, 490, 4000);
    const Signal& out = signal[0];
    // Halfway to +36 dB after 480 frames, then back to 0 dB in 960 frames
    // at 18 dB over 960 frames.
    EXPECT_NEAR(20.0 * std::log10(out[489]), 18.0, 1e-4);
    for (uint32_t i = 490; i < 490 + kRampFrames; ++i) {
        const double moved = 20.0 * std::log10(out[i]) - 20.0 * std::log10(out[i - 1]);
        ASSERT_NEAR(moved, -18.0 / kRampFrames, 1e-4) << "frame " << i;
    }
    EXPECT_EQ(out[490 + kRampFrames - 1], 1.0f);
    EXPECT_TRUE(chain.atRest());
}

// The move's length follows the rate: 20 ms at 44.1 kHz is 882 frames.
TEST(EffectRamps, MovesLastTwentyMillisecondsAtEveryRate) {
    for (double rate : {44100.0, 96000.0}) {
        EffectChain chain;
        const Shaper shaper = thresholdShaper();
        ASSERT_TRUE(chain.prepare(rate, 512, 1, &shaper));
        std::vector<Signal> signal = {Signal(4000, 0.0f)};
        runInPlace(chain, signal, 0, 1, 1.0f);
        chain.setMix(0.0f);
        runInPlace(chain, signal, 1, 4000, 1.0f);
        const auto frames = static_cast<uint32_t>(rate * 0.02 + 0.5);
        EXPECT_GT(signal[0][frames - 1], 0.0f) << rate;
        EXPECT_EQ(signal[0][frames], 0.0f) << rate;
    }
}

}  // namespace
}  // namespace effect_test
