// Exact at rest: the shaper runs straight from the host's input buffer to its
// output buffer, so the output is the module's samples bit for bit, the
// special values included; and every run starts at the settings as they
// stand, as a render does.
#include <limits>

#include "decibels.h"
#include "effect_fixture.h"

namespace effect_test {
namespace {

// Special values among ordinary ones, at every position modulo 11.
Signal specialSignal(uint32_t frames) {
    const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), floatOf(0x7fc01234u), floatOf(0xffc00001u),
                             std::numeric_limits<float>::denorm_min(), -floatOf(0x00400000u), 3.0e38f, -1.5f};
    Signal s = noise(frames, 1.2f, 7);
    for (uint32_t i = 0; i < frames; i += 11) s[i] = special[(i / 11) % 10];
    return s;
}

Signal moduleOf(const Signal& in, float t) {
    Signal out(in.size());
    vorlix::saturateSpanReference(in.data(), out.data(), static_cast<int32_t>(in.size()), t);
    return out;
}

TEST(EffectRest, GivesTheModulesSamplesBitForBit) {
    const Signal left = specialSignal(5000);
    const Signal right = noise(5000, 2.0f, 3);
    for (uint32_t block : {1u, 3u, 64u, 1000u, 4096u}) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        EffectChain mono;
        prepare(mono, 1, moduleShaper());
        EXPECT_TRUE(mono.atRest());
        EXPECT_EQ(firstDifference(moduleOf(left, 0.5f), runSignals(mono, {left}, block)[0]), -1);

        EffectChain stereo;
        prepare(stereo, 2, moduleShaper());
        const std::vector<Signal> out = runSignals(stereo, {left, right}, block, 0.25f);
        EXPECT_EQ(firstDifference(moduleOf(left, 0.25f), out[0]), -1);
        EXPECT_EQ(firstDifference(moduleOf(right, 0.25f), out[1]), -1);
        EXPECT_FALSE(stereo.lastRunSilent());  // not looked at
        EXPECT_EQ(stereo.latency(), 0u);
    }
}

// Each call the shaper gets, as it got it.
struct Call {
    const float* in;
    float* out;
    uint32_t frames;
    float threshold;
};
struct CallLog {
    std::vector<Call> calls;
};
void logged(void* context, const float* in, float* out, uint32_t frames, float threshold) {
    static_cast<CallLog*>(context)->calls.push_back({in, out, frames, threshold});
    unchanged(nullptr, in, out, frames, threshold);
}

TEST(EffectRest, HandsTheShaperTheHostsBuffersAndNothingElse) {
    CallLog left, right;
    const Shaper shapers[2] = {{&left, logged}, {&right, logged}};
    EffectChain chain;
    ASSERT_TRUE(chain.prepare(kRate, 512, 2, shapers));
    std::vector<float> inL(3000, 0.25f), inR(3000, -0.5f), outL(3000), outR(3000);
    const float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    chain.run(inputs, outputs, 100, 2600, 0.75f);  // longer than maxFrames: one call still
    ASSERT_EQ(left.calls.size(), 1u);
    ASSERT_EQ(right.calls.size(), 1u);
    EXPECT_EQ(left.calls[0].in, inL.data() + 100);
    EXPECT_EQ(left.calls[0].out, outL.data() + 100);
    EXPECT_EQ(left.calls[0].frames, 2500u);
    EXPECT_EQ(left.calls[0].threshold, 0.75f);
    EXPECT_EQ(right.calls[0].in, inR.data() + 100);
    EXPECT_EQ(right.calls[0].out, outR.data() + 100);
    // Nothing outside the frames run is written.
    EXPECT_EQ(outL[99], 0.0f);
    EXPECT_EQ(outL[2600], 0.0f);
}

// A format splits its block where the threshold changes: in Exact each run
// is the module at its own threshold, and in the oversampled modes every
// shaper call at the high rate reads the threshold of the run it belongs to.
TEST(EffectRest, EachRunsThresholdReachesTheShaper) {
    const Signal in = noise(1000, 1.5f, 4);
    EffectChain exact;
    prepare(exact, 1, moduleShaper());
    std::vector<Signal> signal = {in};
    const uint32_t cuts[] = {0, 1, 130, 131, 700, 1000};
    const float thresholds[] = {0.25f, 2.0f, 0.01f, 0.5f, 1.0f};
    for (int k = 0; k < 5; ++k) runInPlace(exact, signal, cuts[k], cuts[k + 1], thresholds[k]);
    for (int k = 0; k < 5; ++k) {
        const Signal part(in.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                          in.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]));
        const Signal expected = moduleOf(part, thresholds[k]);
        for (uint32_t i = cuts[k]; i < cuts[k + 1]; ++i) ASSERT_EQ(bitsOf(signal[0][i]), bitsOf(expected[i - cuts[k]])) << i;
    }

    CallLog log;
    const Shaper shaper{&log, logged};
    EffectChain oversampled;
    oversampled.setFactor(4);
    ASSERT_TRUE(oversampled.prepare(kRate, 512, 1, &shaper));
    for (int k = 0; k < 5; ++k) runInPlace(oversampled, signal, cuts[k], cuts[k + 1], thresholds[k]);
    uint32_t called[5] = {};
    for (const Call& call : log.calls) {
        int k = 0;
        while (k < 5 && call.threshold != thresholds[k]) ++k;
        ASSERT_LT(k, 5) << "a threshold no run had";
        called[k] += call.frames;
        EXPECT_LE(call.frames, EffectChain::kChunkFrames * 4);
    }
    for (int k = 0; k < 5; ++k) EXPECT_EQ(called[k], 4 * (cuts[k + 1] - cuts[k])) << "run " << k;
}

// Back at rest once a move has ended: the same shortcut, the same bits.
TEST(EffectRest, ReturnsToRestWhenAMoveEnds) {
    struct Case {
        const char* name;
        Settings away;
    };
    const Case cases[] = {
        {"drive", {6.0f, 0.0f, 1.0f, 1, false}},
        {"output", {0.0f, -12.0f, 1.0f, 1, false}},
        {"mix", {0.0f, 0.0f, 0.3f, 1, false}},
        {"bypass", {0.0f, 0.0f, 1.0f, 1, true}},
        {"quality", {0.0f, 0.0f, 1.0f, 4, false}},
    };
    const Signal in = specialSignal(20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectChain chain;
        prepare(chain, 1, moduleShaper());
        std::vector<Signal> signals = {in};
        runInPlace(chain, signals, 0, 100);
        apply(chain, c.away);
        EXPECT_FALSE(chain.atRest());
        runInPlace(chain, signals, 100, 5000);
        apply(chain, Settings{});
        runInPlace(chain, signals, 5000, 10000);
        EXPECT_TRUE(chain.atRest());
        runInPlace(chain, signals, 10000, 20000);
        const Signal expected = moduleOf(in, 0.5f);
        EXPECT_EQ(firstDifference(expected, signals[0], 10000), -1);
    }
}

// A host that sets its parameters before it plays, whatever it set before,
// gets what a render at those settings gives: no move from anywhere.
TEST(EffectRest, EveryRunAfterPrepareOrResetStartsAtTheSettings) {
    const Settings settings{6.0f, -3.0f, 0.25f, 1, false};
    const Signal in = noise(3000, 0.9f);
    EffectChain direct;
    prepare(direct, 1, unchangedShaper(), settings);
    const Signal once = runSignals(direct, {in}, 3000)[0];

    const auto driveGain = static_cast<float>(vorlix_effect::gainOfDecibels(6.0));
    const auto outputGain = static_cast<float>(vorlix_effect::gainOfDecibels(-3.0));
    for (uint32_t i = 0; i < 3000; ++i) {
        const float processed = in[i] * driveGain * outputGain;
        ASSERT_EQ(bitsOf(once[i]), bitsOf(processed * 0.25f + in[i] * 0.75f)) << "frame " << i;
    }

    EffectChain roundabout;
    apply(roundabout, Settings{30.0f, 20.0f, 0.0f, 8, true});
    prepare(roundabout, 1, unchangedShaper(), Settings{-20.0f, 1.0f, 1.0f, 2, false});
    apply(roundabout, settings);
    EXPECT_EQ(firstDifference(once, runSignals(roundabout, {in}, 700)[0]), -1);

    // Played at other settings, then reset and set: the same again.
    apply(roundabout, Settings{12.0f, 0.0f, 1.0f, 4, true});
    runSignals(roundabout, {noise(5000, 1.0f, 9)}, 512);
    roundabout.reset();
    apply(roundabout, settings);
    EXPECT_EQ(firstDifference(once, runSignals(roundabout, {in}, 64)[0]), -1);
}

}  // namespace
}  // namespace effect_test
