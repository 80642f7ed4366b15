// Quality changes while running: the output fades out over 10 ms, the new
// factor starts with its filters cleared and stays silent while they fill,
// then the output fades in over 10 ms. No jump anywhere, nothing of the
// cleared filters heard, and afterwards the very samples of a chain that ran
// at the new factor all along.
#include <cmath>

#include "effect_fixture.h"

namespace effect_test {
namespace {

constexpr float kThreshold = 0.5f;

// The largest step of a sine of `hertz` and `amplitude` from one frame to the
// next, and what a linear fade of `frames` frames adds to it.
double allowedStep(double hertz, double amplitude, uint32_t fadeFrames) {
    return 2.0 * kPi * hertz / kRate * amplitude * 1.01 + amplitude / fadeFrames;
}

struct Switch {
    int from, to;
};

TEST(EffectQuality, AChangeFadesOutAndInAndThenMatchesTheNewFactor) {
    const Switch switches[] = {{1, 4}, {4, 1}, {2, 8}, {8, 2}, {1, 8}, {4, 2}};
    constexpr uint32_t kChange = 3000, kFrames = 9000;
    const Signal in = sine(200.0, 0.4, kFrames);
    for (const Switch& s : switches) {
        SCOPED_TRACE(::testing::Message() << s.from << "x to " << s.to << "x");
        EffectChain chain;
        prepare(chain, 1, moduleShaper(), Settings{6, -3, 0.7f, s.from, false});
        std::vector<Signal> signal = {in};
        runScript(chain, signal, {{kChange, Settings{6, -3, 0.7f, s.to, false}}}, {128});
        const Signal& out = signal[0];

        EffectChain before;
        prepare(before, 1, moduleShaper(), Settings{6, -3, 0.7f, s.from, false});
        const Signal steadyBefore = runSignals(before, {in}, 128)[0];
        EffectChain after;
        prepare(after, 1, moduleShaper(), Settings{6, -3, 0.7f, s.to, false});
        const Signal steadyAfter = runSignals(after, {in}, 128)[0];

        // The old factor's samples up to the change.
        EXPECT_EQ(firstDifference(steadyBefore, out, 0, kChange), -1);
        // Faded out over 10 ms, silent while the new filters fill, back in 10 ms.
        const uint32_t silentTo = kChange + kQualityFadeFrames + EffectChain::tailOf(s.to);
        for (uint32_t i = kChange + kQualityFadeFrames - 1; i < silentTo; ++i) ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_NE(out[kChange + kQualityFadeFrames - 2], 0.0f);
        EXPECT_NE(out[silentTo + 1], 0.0f);
        const uint32_t steadyFrom = silentTo + kQualityFadeFrames;
        EXPECT_EQ(firstDifference(steadyAfter, out, steadyFrom), -1);
        // No jump: the processed sine's own steps, and the fade's.
        const double natural = std::fmax(largestStep(steadyBefore, 1000), largestStep(steadyAfter, 1000));
        EXPECT_LE(largestStep(out, 1000), natural * 1.01 + 0.4 / kQualityFadeFrames);
        EXPECT_EQ(chain.factor(), s.to);
        EXPECT_EQ(chain.latency(), EffectChain::latencyOf(s.to));
    }
}

// The factor in use until the fade-out ends; wanted back before then, no
// change at all, the level just comes back.
TEST(EffectQuality, WantedBackBeforeTheChangeItNeverChanges) {
    const Signal in = sine(300.0, 0.5, 6000);
    EffectChain chain;
    prepare(chain, 1, moduleShaper(), Settings{0, 0, 1, 4, false});
    std::vector<Signal> signal = {in};
    runScript(chain, signal,
              {{2000, Settings{0, 0, 1, 8, false}}, {2200, Settings{0, 0, 1, 4, false}}}, {64});
    EXPECT_EQ(chain.factor(), 4);
    EXPECT_TRUE(chain.latency() == EffectChain::latencyOf(4));
    EffectChain steady;
    prepare(steady, 1, moduleShaper(), Settings{0, 0, 1, 4, false});
    const Signal expected = runSignals(steady, {in}, 64)[0];
    // Down for 200 frames, back up over as many: then the same samples.
    EXPECT_EQ(firstDifference(expected, signal[0], 2400), -1);
    EXPECT_LE(largestStep(signal[0]), largestStep(expected) * 1.01 + 0.5 / kQualityFadeFrames);
    EXPECT_GT(std::fabs(signal[0][2199]), 0.0f);
}

// Changed again and again, in every phase of a change, by a host that
// cuts its blocks anyhow: never a jump, never a NaN, and it ends at the last
// factor wanted.
TEST(EffectQuality, ChangesInEveryPhaseStayClickFree) {
    const Signal in = sine(150.0, 0.6, 20000);
    std::vector<Change> changes;
    const int factors[] = {2, 8, 1, 4, 8, 2, 4, 1, 8};
    // Mid-fade-out, during the silence, mid-fade-in, and settled.
    const uint32_t gaps[] = {100, 500, 30, 700, 1200, 250, 490, 60, 2000};
    uint32_t at = 1000;
    for (size_t k = 0; k < 9; ++k) {
        changes.push_back({at, Settings{3, 0, 1, factors[k], false}});
        at += gaps[k];
    }
    EffectChain chain;
    prepare(chain, 1, moduleShaper(), Settings{3, 0, 1, 1, false});
    std::vector<Signal> signal = {in};
    runScript(chain, signal, changes, {37, 256, 1000, 5});
    for (float v : signal[0]) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LE(largestStep(signal[0]), allowedStep(150.0, 0.6, kQualityFadeFrames) * 1.5);
    EXPECT_EQ(chain.factor(), 8);
}

// reset() in the middle of a change: the next run starts at the factor
// wanted, with no fade, as a fresh start would.
TEST(EffectQuality, ResetDuringAChangeStartsAtTheWantedFactor) {
    const Signal in = sine(440.0, 0.5, 4000);
    EffectChain chain;
    prepare(chain, 1, moduleShaper());
    std::vector<Signal> signal = {in};
    runScript(chain, signal, {{100, Settings{0, 0, 1, 4, false}}}, {64});
    chain.reset();
    EXPECT_EQ(chain.wantedFactor(), 4);
    const Signal out = runSignals(chain, {in}, 64)[0];
    EXPECT_EQ(chain.factor(), 4);
    EffectChain fresh;
    prepare(fresh, 1, moduleShaper(), Settings{0, 0, 1, 4, false});
    EXPECT_EQ(firstDifference(runSignals(fresh, {in}, 64)[0], out), -1);
}

}  // namespace
}  // namespace effect_test
