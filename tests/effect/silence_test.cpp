// The oversampled modes give no subnormal sample, whatever makes it (the
// input on the dry path, the gains, the mix); and the chain says when a run's
// output was silent, which a filter's tail is not.
#include <cmath>
#include <limits>

#include "effect_fixture.h"

namespace effect_test {
namespace {

bool subnormal(float v) { return v != 0.0f && std::fabs(v) < std::numeric_limits<float>::min(); }

TEST(EffectSilence, NoSubnormalOutputInTheOversampledModes) {
    // Tiny signals, a subnormal-laden dry path, and quiet gains.
    Signal in = noise(6000, 4e-36f, 3);
    for (size_t i = 0; i < in.size(); i += 3) in[i] = floatOf(static_cast<uint32_t>(i * 977u) & 0x807fffffu);
    const Settings cases[] = {
        {0, 0, 0, 2, false},        // the dry path alone
        {0, -36, 1, 4, false},      // the output gain
        {-24, -36, 0.5f, 8, false}, // and the mix of both
        {0, 0, 1, 4, true},         // bypassed
    };
    for (const Settings& settings : cases) {
        SCOPED_TRACE(::testing::Message() << "factor " << settings.factor << ", mix " << settings.mix);
        EffectChain chain;
        prepare(chain, 1, unchangedShaper(), settings);
        std::vector<Signal> signal = {in};
        runScript(chain, signal, {{3000, Settings{settings.drive, settings.output, 0.3f, settings.factor, false}}},
                  {100});
        int found = 0;
        for (float v : signal[0]) found += subnormal(v) ? 1 : 0;
        EXPECT_EQ(found, 0);
    }
}

// After the input turns silent the output keeps the filters' tail, and only
// once that is out does a run report silence; at rest nobody looks.
TEST(EffectSilence, ARunIsSilentWhenItsOutputIsAndNotBefore) {
    for (int factor : {1, 2, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << "factor " << factor);
        EffectChain chain;
        prepare(chain, 2, moduleShaper(), Settings{factor == 1 ? 6.0f : 0.0f, 0, 0.7f, factor, false});
        std::vector<Signal> signals = {noise(4000, 0.9f, 1), noise(4000, 0.9f, 2)};
        for (Signal& s : signals) {
            for (size_t i = 1000; i < s.size(); ++i) s[i] = 0.0f;
        }
        uint32_t silentFrom = 0;
        for (uint32_t at = 0; at < 4000; at += 16) {
            runInPlace(chain, signals, at, at + 16);
            bool zeros = true;
            for (const Signal& s : signals) {
                for (uint32_t i = at; i < at + 16; ++i) zeros = zeros && s[i] == 0.0f;
            }
            ASSERT_EQ(chain.lastRunSilent(), zeros) << "frames from " << at;
            if (!zeros) silentFrom = at + 16;
        }
        // Silent within the tail the chain states.
        EXPECT_GT(silentFrom, 1000u);
        EXPECT_LE(silentFrom, 1000u + chain.tailFrames() + 16);
        if (factor > 1) {
            EXPECT_GT(silentFrom, 1000u + chain.latency());
        }
    }
    EffectChain rest;
    prepare(rest, 1, moduleShaper());
    std::vector<Signal> silence = {Signal(64, 0.0f)};
    runInPlace(rest, silence, 0, 64);
    EXPECT_FALSE(rest.lastRunSilent());
}

// The filters' answer to an impulse ends within tailFrames().
TEST(EffectSilence, AnImpulseDiesWithinTheTail) {
    for (int factor : {2, 4, 8}) {
        EffectChain chain;
        prepare(chain, 1, unchangedShaper(), Settings{0, 0, 1, factor, false});
        std::vector<Signal> signal = {Signal(1000, 0.0f)};
        signal[0][10] = 1.0f;
        runInPlace(chain, signal, 0, 1000);
        uint32_t last = 0;
        for (uint32_t i = 0; i < 1000; ++i) {
            if (signal[0][i] != 0.0f) last = i;
        }
        EXPECT_GE(last, 10u + chain.latency()) << factor;
        EXPECT_LT(last, 10u + chain.tailFrames()) << factor;
    }
}

}  // namespace
}  // namespace effect_test
