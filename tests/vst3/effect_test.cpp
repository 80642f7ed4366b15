// What a VST3 host hears of the effect around the module: Mix 0 % and Bypass
// give the input delayed by the latency, bit for bit; a new start of
// processing (set_processing) or activation starts afresh; an output is
// flagged silent exactly when it is all zeros, a filter's tail not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "vst3_test.h"

namespace vst3_test {
namespace {

class Vst3Effect : public ::testing::TestWithParam<ClassShape> {
protected:
    Vst3File file;
};
INSTANTIATE_TEST_SUITE_P(Bundle, Vst3Effect, ::testing::ValuesIn(kClasses));

constexpr float kQualities[] = {0.0f, 1.0f, 2.0f, 3.0f};

TEST_P(Vst3Effect, MixZeroAndBypassAreTheInputDelayedByTheLatencyBitForBit) {
    const ClassShape shape = GetParam();
    const Signals input = program(shape.channels, 3000);
    for (float quality : kQualities) {
        for (const Values& values : {Values{0.5f, 12.0f, -6.0f, 0.0f, quality, 0.0f},
                                     Values{0.1f, 24.0f, 6.0f, 50.0f, quality, 1.0f}}) {
            SCOPED_TRACE(::testing::Message() << "Quality " << quality << ", Mix " << values.mix);
            Plugin plugin(file, shape);
            ASSERT_TRUE(plugin.ok());
            ASSERT_TRUE(plugin.activate());
            setByPoints(plugin, values);
            EXPECT_EQ(plugin.latency(), latencyOfQuality(quality));
            const Signals got = runThrough(plugin, input, {}, 256);
            for (size_t ch = 0; ch < got.size(); ++ch) {
                EXPECT_EQ(firstDifference(got[ch], delayed(input[ch], plugin.latency())), -1) << "channel " << ch;
            }
        }
    }
}

// A host starts processing anew (set_processing off and on, or the
// instance deactivated and activated): the next blocks give what a fresh
// instance gives, whatever was under way.
TEST_P(Vst3Effect, ANewStartOfProcessingStartsAfresh) {
    const ClassShape shape = GetParam();
    const Signals input = program(shape.channels, 2000);
    for (bool reactivated : {false, true}) {
        for (float quality : kQualities) {
            SCOPED_TRACE(::testing::Message() << "Quality " << quality << (reactivated ? ", reactivated" : ""));
            const Values start{0.3f, 6.0f, -3.0f, 70.0f, quality, 0.0f};
            Plugin plugin(file, shape);
            ASSERT_TRUE(plugin.ok());
            ASSERT_TRUE(plugin.activate());
            setByPoints(plugin, start);
            const MoveCase underWay = {"", start, {move(1900, kDrive, 12.0f), move(1950, kQuality, 3.0f - quality)}};
            runThrough(plugin, input, underWay.moves, 512);
            if (reactivated) {
                plugin.deactivate();
                ASSERT_TRUE(plugin.activate());
            } else {
                plugin.restartProcessing();
            }
            const Signals again = runThrough(plugin, input, {}, 512);
            const Signals fresh = chainOutput(input, valuesAfter(underWay));
            for (size_t ch = 0; ch < again.size(); ++ch) EXPECT_EQ(firstDifference(again[ch], fresh[ch]), -1) << "channel " << ch;
        }
    }
}

// Blocks of 480 frames, the input silent from a frame on in every channel
// or (stereo) on the right alone: the flags each block must carry.
struct SilenceCase {
    const char* name;
    Values start;
    uint32_t soundingFrames;  // then zeros
    bool rightOnly;           // only the right channel falls silent
    std::vector<Move> moves;
    std::vector<uint64_t> flags;  // block by block, of the stereo class (the mono one's is bit 0 of all-silent)
};

TEST_P(Vst3Effect, AnOutputIsFlaggedSilentExactlyWhenItIsAllZerosATailIsNot) {
    const ClassShape shape = GetParam();
    Values fourTimes;
    fourTimes.quality = 2.0f;
    Values eightTimes;
    eightTimes.quality = 3.0f;
    const SilenceCase cases[] = {
        {"Exact at rest", Values{}, 480, false, {}, {0, 3, 3}},
        {"4x: the filters' tail, then zeros", fourTimes, 960, false, {}, {0, 0, 0, 3, 3}},
        {"8x: the tail runs into the next block", eightTimes, 900, false, {}, {0, 0, 0, 3}},
        {"4x: a point after the tail in the block", fourTimes, 530, false, {move(780, kMix, 90.0f)}, {0, 0, 3}},
        {"4x: the right alone falls silent", fourTimes, 480, true, {}, {0, 0, 2, 2}},
        {"4x, silent from the start", fourTimes, 0, false, {}, {3, 3}},
    };
    for (const SilenceCase& c : cases) {
        if (shape.channels == 1 && c.rightOnly) continue;
        SCOPED_TRACE(c.name);
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate());
        setByPoints(plugin, c.start);
        Signals input = program(shape.channels, 480 * c.flags.size());
        for (size_t ch = c.rightOnly ? 1 : 0; ch < input.size(); ++ch) {
            std::fill(input[ch].begin() + static_cast<std::ptrdiff_t>(c.soundingFrames), input[ch].end(), 0.0f);
        }
        std::vector<uint64_t> flags;
        const Signals got = runThrough(plugin, input, c.moves, 480, &flags);
        ASSERT_EQ(flags.size(), c.flags.size());
        for (size_t b = 0; b < flags.size(); ++b) {
            const uint64_t want = shape.channels == 2 ? c.flags[b] : (c.flags[b] == 3 ? 1u : 0u);
            EXPECT_EQ(flags[b], want) << "block " << b;
            // And each flag is true of the samples.
            for (size_t ch = 0; ch < got.size(); ++ch) {
                const auto from = got[ch].begin() + static_cast<std::ptrdiff_t>(480 * b);
                const bool zeros = std::all_of(from, from + 480, [](float v) { return v == 0.0f; });
                EXPECT_EQ((flags[b] >> ch & 1u) != 0, zeros) << "block " << b << ", channel " << ch;
            }
        }
    }
}

}  // namespace
}  // namespace vst3_test
