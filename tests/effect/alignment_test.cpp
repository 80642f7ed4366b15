// The dry signal lines up with the processed one: at Mix 0 and under Bypass
// the output is the input delayed by latency() exactly, bit for bit, and
// half of each shows no comb; the processed signal itself is late by
// latency() and no other delay.
#include <cmath>

#include "effect_fixture.h"

namespace effect_test {
namespace {

constexpr int kFactors[] = {1, 2, 4, 8};

TEST(EffectAlignment, LatencyIsTheOversamplersOfTheFactorInUse) {
    for (int factor : kFactors) {
        EffectChain chain;
        prepare(chain, 1, moduleShaper(), Settings{0, 0, 1, factor, false});
        std::vector<Signal> signal = {Signal(64, 0.0f)};
        runInPlace(chain, signal, 0, 64);
        EXPECT_EQ(chain.factor(), factor);
        EXPECT_EQ(chain.latency(), EffectChain::latencyOf(factor));
        EXPECT_EQ(chain.latency(), factor == 1 ? 0u : vorlix_oversampling::Oversampler::latencyOf(factor));
    }
}

// The dry path copies: any sample comes out as it went in, only later (in
// the oversampled modes a subnormal one would come out as a zero, so the
// signal has none).
TEST(EffectAlignment, MixZeroAndBypassGiveTheInputDelayedBitForBit) {
    Signal in = noise(6000, 3.0f, 5);
    in[100] = -0.0f;
    in[2001] = INFINITY;
    in[3002] = floatOf(0x7fc0beefu);
    struct Case {
        const char* name;
        Settings settings;
    };
    for (int factor : kFactors) {
        const Case cases[] = {
            {"mix 0", {0, 0, 0, factor, false}},
            {"mix 0, drive +12, output -6", {12, -6, 0, factor, false}},
            {"bypass", {0, 0, 1, factor, true}},
            {"bypass at mix 0.5, drive +36", {36, 0, 0.5f, factor, true}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", factor " << factor);
            EffectChain chain;
            prepare(chain, 1, moduleShaper(), c.settings);
            const Signal out = runSignals(chain, {in}, 333)[0];
            const uint32_t latency = chain.latency();
            Signal expected(in.size(), 0.0f);
            for (size_t i = latency; i < in.size(); ++i) expected[i] = in[i - latency];
            EXPECT_EQ(firstDifference(expected, out), -1);
        }
    }
}

// While nothing reads the dry signal (Mix 100 %, no Bypass) the chain only
// keeps its delay line up to date: a move to Bypass or to Mix 0 set later
// blends in the input latency() frames late from its first frame (with a
// shaper that changes nothing the processed signal is that too, within the
// filters' ripple), and once the move is over gives it bit for bit.
TEST(EffectAlignment, TheDrySignalUnreadForAWhileIsStillAligned) {
    const Signal in = sine(1000.0, 0.5, 8000);
    const uint32_t change = 3000, moveEnds = change + 960 + 1;  // 20 ms at 48 kHz
    for (int factor : {2, 4, 8}) {
        for (const Settings& later : {Settings{0, 0, 1, factor, true}, Settings{0, 0, 0, factor, false}}) {
            SCOPED_TRACE(::testing::Message() << "factor " << factor << (later.bypass ? ", bypass" : ", mix 0"));
            EffectChain chain;
            prepare(chain, 1, unchangedShaper(), Settings{0, 0, 1, factor, false});
            std::vector<Signal> signals = {in};
            runScript(chain, signals, {{0, Settings{0, 0, 1, factor, false}}, {change, later}}, {333});
            const uint32_t latency = chain.latency();
            Signal expected(in.size(), 0.0f);
            for (size_t i = latency; i < in.size(); ++i) expected[i] = in[i - latency];
            double worst = 0.0;
            for (size_t i = 1000; i < moveEnds; ++i) worst = std::fmax(worst, std::fabs(signals[0][i] - expected[i]));
            EXPECT_LT(worst, 0.005);
            EXPECT_EQ(firstDifference(expected, signals[0], moveEnds), -1);
        }
    }
}

double rms(const Signal& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// With a shaper that changes nothing, the processed signal is the input
// through the filters: late by latency(), so that half processed and half
// dry keeps every frequency's level (a dry signal one frame off would notch
// 24 kHz / 1 frame and dip everything near it).
TEST(EffectAlignment, HalfDryHalfProcessedShowsNoComb) {
    for (int factor : kFactors) {
        for (double hertz : {100.0, 1000.0, 5000.0, 12000.0}) {
            SCOPED_TRACE(::testing::Message() << "factor " << factor << ", " << hertz << " Hz");
            const Signal in = sine(hertz, 0.5, 12000);
            EffectChain chain;
            prepare(chain, 1, unchangedShaper(), Settings{0, 0, 0.5f, factor, false});
            const Signal out = runSignals(chain, {in}, 512)[0];
            const double gainDb = 20.0 * std::log10(rms(out, 4000, 12000) / rms(in, 4000, 12000));
            EXPECT_NEAR(gainDb, 0.0, 0.05);
            // And sample for sample the input, latency() frames late.
            const uint32_t latency = chain.latency();
            double worst = 0.0;
            for (size_t i = 4000; i < 12000; ++i) worst = std::fmax(worst, std::fabs(out[i] - in[i - latency]));
            EXPECT_LT(worst, 0.005);
        }
    }
}

}  // namespace
}  // namespace effect_test
