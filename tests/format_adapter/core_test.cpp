// The core every format runs: in Exact at rest the module's samples bit for
// bit at every threshold, however the buffers are shared; each parameter's
// change placed at its frame by BlockRun; the latency of each Quality, as a
// low sine's delay shows it; silence, and the host's promise of silent
// inputs; opening, closing and what is kept across them.
#include <gtest/gtest.h>

#include <cmath>

#include "adapter_fixture.h"
#include "aliasing.h"

namespace adapter_test {
namespace {

using vorlix_adapter::BlockRun;
using vorlix_adapter::kBypass;
using vorlix_adapter::kDrive;
using vorlix_adapter::kMix;
using vorlix_adapter::kOutput;
using vorlix_adapter::kQuality;
using vorlix_adapter::kThreshold;

const float kThresholds[] = {0.01f, 0.1f, 0.25f, 0.5f, 0.7071f, 1.0f, 5.0f, 10.0f};

TEST(CoreAtRest, TheModulesSamplesAtEveryThresholdAndRunLength) {
    for (int channels : {1, 2}) {
        for (float threshold : kThresholds) {
            for (uint32_t frames : {1u, 3u, 64u, 1000u, 5000u}) {
                SaturatorCore core(channels);
                core.set(kThreshold, threshold);
                open(core, 1024);
                std::vector<Signal> inputs;
                for (int c = 0; c < channels; ++c) inputs.push_back(edgyNoise(frames, threshold, 3u + static_cast<uint32_t>(c)));
                const std::vector<Signal> outputs = runSignals(core, inputs, frames);
                for (int c = 0; c < channels; ++c) {
                    const auto ch = static_cast<size_t>(c);
                    ASSERT_EQ(firstDifference(moduleCurve(inputs[ch], threshold), outputs[ch]), -1)
                        << channels << " channels, T " << threshold << ", " << frames << " frames, channel " << c;
                }
            }
        }
    }
}

// Channel c's output is channel source[c]'s input buffer (-1: its own).
TEST(CoreAtRest, EachOutputHasItsOwnChannelsSamplesHoweverTheBuffersAreShared) {
    struct Sharing {
        const char* name;
        int source[2];
    };
    const Sharing sharings[] = {{"separate", {-1, -1}},       {"each in place", {0, 1}},
                                {"left out on right in", {1, -1}}, {"right out on left in", {-1, 0}},
                                {"swapped", {1, 0}}};
    for (const Sharing& sharing : sharings) {
        for (uint32_t frames : {3u, 256u, 1000u}) {
            SaturatorCore core(2);
            open(core, 1024);
            std::vector<Signal> buffers = {edgyNoise(frames, 0.5f, 1), edgyNoise(frames, 0.5f, 2), Signal(frames),
                                           Signal(frames)};
            const Signal want[2] = {moduleCurve(buffers[0], 0.5f), moduleCurve(buffers[1], 0.5f)};
            const float* inputs[2] = {buffers[0].data(), buffers[1].data()};
            float* outputs[2];
            for (int c = 0; c < 2; ++c) {
                const int source = sharing.source[c];
                outputs[c] = buffers[static_cast<size_t>(source >= 0 ? source : 2 + c)].data();
            }
            core.run(inputs, outputs, 0, frames);
            for (int c = 0; c < 2; ++c) {
                const int source = sharing.source[c];
                const Signal& got = buffers[static_cast<size_t>(source >= 0 ? source : 2 + c)];
                EXPECT_EQ(firstDifference(want[c], got), -1) << sharing.name << ", " << frames << ", channel " << c;
            }
        }
    }
}

// What a program of changes gives, in host blocks of `block` frames, each
// change placed through BlockRun at its frame within its block.
struct Change {
    uint32_t frame;
    uint32_t id;
    double value;
};

Signal runProgram(int factor, const Signal& input, uint32_t block, const std::vector<Change>& changes) {
    SaturatorCore core(1);
    core.set(kQuality, factor == 8 ? 3 : factor == 4 ? 2 : factor == 2 ? 1 : 0);
    EXPECT_TRUE(core.open(kRate, block));
    Signal output(input.size());
    const auto frames = static_cast<uint32_t>(input.size());
    size_t next = 0;
    for (uint32_t at = 0; at < frames; at += block) {
        const uint32_t count = frames - at < block ? frames - at : block;
        const float* in[1] = {input.data() + at};
        float* out[1] = {output.data() + at};
        BlockRun run(core, in, out, count);
        for (; next < changes.size() && changes[next].frame < at + count; ++next) {
            run.change(changes[next].frame - at, changes[next].id, changes[next].value);
        }
        run.finish();
    }
    return output;
}

// A change at frame k inside a block: the frames before it are those of
// the run without it, the frames from it those of a run whose block began at
// k with the new value. For every parameter, in Exact and at 4x.
TEST(BlockRunChanges, EachParametersChangeStartsAtItsFrame) {
    const Change changes[] = {{300, kThreshold, 2.0}, {300, kDrive, 12.0}, {300, kOutput, -12.0},
                              {300, kMix, 25.0},      {300, kQuality, 3.0}, {300, kBypass, 1.0}};
    // A signal the filters can carry (no infinity or NaN, which fill them).
    const Signal input = sine(220.0, 0.8, 4096);
    for (int factor : {1, 4}) {
        const Signal unchanged = runProgram(factor, input, 512, {});
        for (const Change& c : changes) {
            SCOPED_TRACE(vorlix_adapter::parameter(c.id).name);
            const Signal placed = runProgram(factor, input, 512, {c});
            const Signal atABlock = runProgram(factor, input, 300, {c});
            EXPECT_EQ(firstDifference(unchanged, placed, 0, c.frame), -1) << factor << "x";
            EXPECT_EQ(firstDifference(atABlock, placed), -1) << factor << "x";
            EXPECT_NE(firstDifference(unchanged, placed, c.frame, c.frame + 1000), -1) << factor << "x: no change heard";
        }
    }
}

// The threshold steps exactly at its frame in Exact, and changes come in
// order: one before the frames already run takes effect where the run
// stands, one past the block at its end.
TEST(BlockRunChanges, TheThresholdStepsExactlyWhereItIsPlaced) {
    const Signal input = edgyNoise(600, 1.0f, 4);
    SaturatorCore core(1);
    open(core, 600);
    Signal output(600);
    const float* in[1] = {input.data()};
    float* out[1] = {output.data()};
    BlockRun run(core, in, out, 400);
    run.change(100, kThreshold, 0.25);
    run.change(250, kThreshold, 4.0);
    run.change(200, kThreshold, 1.0);   // before 250, already run: from there
    run.change(900, kThreshold, 0.75);  // past the block: for the next one
    run.finish();
    EXPECT_EQ(firstDifference(moduleCurve(input, 0.5f), output, 0, 100), -1);
    EXPECT_EQ(firstDifference(moduleCurve(input, 0.25f), output, 100, 250), -1);
    EXPECT_EQ(firstDifference(moduleCurve(input, 1.0f), output, 250, 400), -1);
    EXPECT_EQ(core.threshold(), 0.75f);
    BlockRun next(core, in, out, 0);
    next.change(0, vorlix_adapter::kParameterCount, 3.0);  // no parameter: nothing
    next.finish();
    EXPECT_EQ(core.values(), [] {
        vorlix_adapter::ParameterValues v;
        v.threshold = 0.75f;
        return v;
    }());
}

// The phase delay of a low sine through the core, in frames.
double phaseDelay(SaturatorCore& core, double hertz) {
    constexpr uint32_t kSettle = 4000;
    constexpr uint32_t kFit = 16384;
    const Signal input = sine(hertz, 0.05, kSettle + kFit);
    const Signal output = runSignals(core, {input}, 1024)[0];
    const auto c = vorlix_oversampling::measure::componentAt(output.data() + kSettle, kFit, hertz, kRate);
    double lag = 2.0 * kPi * hertz * kSettle / kRate - c.phase;
    lag -= 2.0 * kPi * std::round(lag / (2.0 * kPi));  // within half a period either way
    return lag / (2.0 * kPi * hertz) * kRate;
}

TEST(CoreLatency, EachQualitysLatencyIsALowSinesDelayAndComesAtOnce) {
    const uint32_t expected[] = {0, 35, 40, 42};
    for (int quality = 0; quality < 4; ++quality) {
        SaturatorCore core(1);
        core.set(kQuality, quality);
        open(core);
        EXPECT_EQ(core.latency(), expected[quality]) << quality;
        EXPECT_EQ(core.latency(), vorlix_effect::EffectChain::latencyOf(vorlix_adapter::factorOfQuality(quality)));
        EXPECT_NEAR(phaseDelay(core, 100.0), core.latency(), 0.01) << "Quality " << quality;
        EXPECT_GE(core.tail(), 2 * core.latency()) << quality;
        EXPECT_EQ(core.tail() == 0, quality == 0) << quality;
    }
    // A format reports the new latency as soon as Quality changes; the
    // tail covers the factor still sounding.
    SaturatorCore core(1);
    core.set(kQuality, 3);
    open(core);
    const Signal input = sine(100.0, 0.5, 256);
    runSignals(core, {input}, 256);
    core.set(kQuality, 0);
    EXPECT_EQ(core.latency(), 0u);
    EXPECT_EQ(core.tail(), vorlix_effect::EffectChain::tailOf(8));
}

TEST(CoreSilence, AFiltersTailIsNotSilenceAndSilenceIsReportedAfterIt) {
    SaturatorCore core(2);
    core.set(kQuality, 2);
    open(core);
    const Signal loud = sine(1000.0, 0.9, 2048);
    runSignals(core, {loud, loud}, 512);
    EXPECT_FALSE(core.lastRunSilent());
    // Runs of 8 frames: the one in which the tail ends still sounds.
    const Signal silence(8, 0.0f);
    uint32_t silentAfter = 0;
    bool silent = false;
    for (uint32_t run = 0; run < 40 && !silent; ++run) {
        const std::vector<Signal> out = runSignals(core, {silence, silence}, 8);
        silent = core.lastRunSilent();
        if (!silent) silentAfter += 8;
        bool zeros = true;
        for (const Signal& s : out)
            for (float x : s) zeros = zeros && x == 0.0f;
        EXPECT_EQ(zeros, silent) << "run " << run;
    }
    EXPECT_TRUE(silent);
    EXPECT_GT(silentAfter, 0u);
    EXPECT_LT(silentAfter, core.tail() + 8);
}

// Once a move ends at rest in Exact, the output is the module's, which the
// core does not look at: no longer reported silent, whatever came before.
TEST(CoreSilence, AtRestInExactNothingIsReportedSilent) {
    SaturatorCore core(1);
    core.set(kDrive, 6.0);
    open(core);
    const Signal silence(256, 0.0f);
    runSignals(core, {silence}, 256);
    core.set(kDrive, 0.0);
    runSignals(core, {silence}, 256);
    EXPECT_TRUE(core.lastRunSilent()) << "moving: the chain looks";
    for (int run = 0; run < 8; ++run) runSignals(core, {silence}, 256);  // the move is over
    const Signal loud = sine(1000.0, 0.9, 256);
    EXPECT_EQ(firstDifference(moduleCurve(loud, 0.5f), runSignals(core, {loud}, 256)[0]), -1);
    EXPECT_FALSE(core.lastRunSilent());
}

TEST(CoreSilence, InputsPromisedSilentSkipTheModuleInExactOnly) {
    // In Exact a broken promise gives the input's zeros, sign and all.
    SaturatorCore exact(2);
    open(exact);
    exact.setSilentInputs(0b10);
    const std::vector<Signal> inputs = {edgyNoise(500, 0.5f, 1), edgyNoise(500, 0.5f, 2)};
    std::vector<Signal> out = runSignals(exact, inputs, 500);
    EXPECT_EQ(firstDifference(moduleCurve(inputs[0], 0.5f), out[0]), -1);
    for (size_t k = 0; k < 500; ++k) {
        ASSERT_EQ(bitsOf(out[1][k]), bitsOf(std::copysign(0.0f, inputs[1][k]))) << k;
    }
    // At 4x the filters may still ring: the module runs as without the promise.
    SaturatorCore promised(1), plain(1);
    for (SaturatorCore* core : {&promised, &plain}) {
        core->set(kQuality, 2);
        open(*core);
        runSignals(*core, {sine(1000.0, 0.9, 1024)}, 1024);
    }
    promised.setSilentInputs(1);
    const Signal silence(256, 0.0f);
    EXPECT_EQ(firstDifference(runSignals(plain, {silence}, 256)[0], runSignals(promised, {silence}, 256)[0]), -1);
}

TEST(CoreOpening, ARateThatIsNoRateIsRefusedAndValuesAreKeptAcrossClose) {
    for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
        SaturatorCore core(1);
        EXPECT_FALSE(core.open(rate, 256)) << rate;
        EXPECT_FALSE(core.isOpen());
        Signal in(8, 0.25f), out(8, -7.0f);
        const float* inputs[1] = {in.data()};
        float* outputs[1] = {out.data()};
        core.run(inputs, outputs, 0, 8);
        EXPECT_EQ(out, Signal(8, -7.0f)) << "not open: nothing touched";
    }
    SaturatorCore core(1);
    core.set(kDrive, 99.0);
    core.set(kQuality, 1.0);
    EXPECT_EQ(core.value(kDrive), 36.0f);
    ASSERT_TRUE(core.open(kRate, 0));  // 0: the longest run not known
    core.close();
    EXPECT_FALSE(core.isOpen());
    ASSERT_TRUE(core.open(44100.0, 64));
    EXPECT_EQ(core.value(kDrive), 36.0f);
    EXPECT_EQ(core.latency(), vorlix_effect::EffectChain::latencyOf(2));
    // Runs longer than the one opened for.
    const Signal input = edgyNoise(3000, 0.5f, 5);
    EXPECT_EQ(runSignals(core, {input}, 3000)[0].size(), 3000u);
}

// Missing buffers give silence to the outputs present, at rest and not.
TEST(CoreOpening, AMissingBufferGivesSilence) {
    for (int quality : {0, 2}) {
        SaturatorCore core(2);
        core.set(kQuality, quality);
        open(core);
        Signal in(100, 0.5f), left(100, -7.0f), right(100, -7.0f);
        const float* inputs[2] = {in.data(), nullptr};
        float* outputs[2] = {left.data(), right.data()};
        core.run(inputs, outputs, 0, 100);
        EXPECT_EQ(left, Signal(100, 0.0f)) << quality;
        EXPECT_EQ(right, Signal(100, 0.0f)) << quality;
    }
}

}  // namespace
}  // namespace adapter_test
