// What a CLAP host hears of the effect around the module: Mix 0 % and Bypass
// give the input delayed by the latency, bit for bit, Bypass crossfading to
// it without a click; reset starts the plug-in afresh; the output is
// claimed constant only when it is all zeros, a filter's tail not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <vector>

#include "clap_test.h"

namespace clap_test {
namespace {

class ClapEffect : public ::testing::TestWithParam<PluginShape> {
protected:
    ClapFile file;
};
INSTANTIATE_TEST_SUITE_P(File, ClapEffect, ::testing::ValuesIn(kPlugins));

constexpr float kQualities[] = {0.0f, 1.0f, 2.0f, 3.0f};

double largestStep(const std::vector<float>& s, size_t from, size_t to) {
    double largest = 0.0;
    for (size_t k = from + 1; k < to; ++k) largest = std::max(largest, std::fabs(static_cast<double>(s[k]) - s[k - 1]));
    return largest;
}

TEST_P(ClapEffect, MixZeroIsTheInputDelayedByTheLatencyBitForBit) {
    const PluginShape shape = GetParam();
    const Signals input = program(shape.channels, 3000);
    for (float quality : kQualities) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, Values{0.5f, 12.0f, -6.0f, 0.0f, quality, 0.0f});
        ASSERT_TRUE(plugin.activate());
        const uint32_t latency = plugin.latency();
        EXPECT_EQ(latency, latencyOfQuality(quality));
        const Signals got = runThrough(plugin, input, {}, 256);
        for (size_t ch = 0; ch < got.size(); ++ch) {
            EXPECT_EQ(firstDifference(got[ch], delayed(input[ch], latency)), -1) << "channel " << ch;
        }
    }
}

// Bypass turned on at frame 480: a crossfade of 20 ms (960 frames), then
// the input delayed by the latency, bit for bit. No step of the output
// during the fade is larger than the larger of the two signals' own steps
// and the fade's share of the distance between them.
TEST_P(ClapEffect, BypassCrossfadesToTheDelayedInputWithoutAClick) {
    const PluginShape shape = GetParam();
    const Signals input = program(shape.channels, 4000);
    for (float quality : kQualities) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        const Values start{0.2f, 12.0f, -6.0f, 100.0f, quality, 0.0f};
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, start);
        ASSERT_TRUE(plugin.activate());
        const Signals got = runThrough(plugin, input, {move(480, kBypass, 1.0f)}, 256);
        const Signals processed = chainOutput(input, start);
        const uint32_t latency = latencyOfQuality(quality);
        const size_t faded = 480 + 960;
        const auto fadedAt = static_cast<std::ptrdiff_t>(faded);
        for (size_t ch = 0; ch < got.size(); ++ch) {
            const std::vector<float> dry = delayed(input[ch], latency);
            const std::vector<float> tail(got[ch].begin() + fadedAt, got[ch].end());
            EXPECT_EQ(firstDifference(tail, std::vector<float>(dry.begin() + fadedAt, dry.end())), -1) << "channel " << ch;
            double apart = 0.0;
            for (size_t k = 480; k < faded; ++k) apart = std::max(apart, std::fabs(static_cast<double>(processed[ch][k]) - dry[k]));
            const double bound = std::max(largestStep(processed[ch], 480, faded), largestStep(dry, 480, faded)) + apart / 960.0;
            EXPECT_LE(largestStep(got[ch], 470, faded + 10), bound * (1.0 + 1e-6)) << "channel " << ch;
        }
    }
}

// reset between two runs of a song: the second run gives what a fresh
// plug-in gives, whatever was under way (a Drive move, a Quality fade).
TEST_P(ClapEffect, ResetStartsAfreshAsANewPluginWould) {
    const PluginShape shape = GetParam();
    const Signals input = program(shape.channels, 2000);
    for (float quality : kQualities) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        const Values start{0.3f, 6.0f, -3.0f, 70.0f, quality, 0.0f};
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, start);
        ASSERT_TRUE(plugin.activate());
        const MoveCase underWay = {"", start, {move(1900, kDrive, 12.0f), move(1950, kQuality, 3.0f - quality)}};
        runThrough(plugin, input, underWay.moves, 512);
        plugin.reset();
        const Signals again = runThrough(plugin, input, {}, 512);
        const Signals fresh = chainOutput(input, valuesAfter(underWay));
        for (size_t ch = 0; ch < again.size(); ++ch) EXPECT_EQ(firstDifference(again[ch], fresh[ch]), -1) << "channel " << ch;
    }
}

// Blocks of 480 frames: what the input holds, the settings, and which blocks
// must be claimed constant. The host checks every claim against the samples.
struct SilenceCase {
    const char* name;
    Values start;
    uint32_t soundingFrames;  // then zeros
    std::vector<Move> moves;
    std::vector<bool> claimed;  // block by block
};

TEST_P(ClapEffect, TheOutputIsClaimedConstantOnlyWhenItIsAllZeros) {
    const PluginShape shape = GetParam();
    Values fourTimes;
    fourTimes.quality = 2.0f;
    Values driven;
    driven.drive = 6.0f;
    const SilenceCase cases[] = {
        {"Exact at rest: not looked at", Values{}, 480, {}, {false, false, false, false}},
        {"Exact with Drive: the tail-free zeros", driven, 480, {}, {false, true, true, true}},
        {"4x: the filters' tail, then zeros", fourTimes, 960, {}, {false, false, false, true, true}},
        // The block's last piece silent, its first not.
        {"4x: an event after the tail in the block", fourTimes, 530, {move(780, kMix, 90.0f)}, {false, false, true}},
        {"4x: an event inside a silent block", fourTimes, 480, {move(4 * 480 + 100, kMix, 90.0f)},
         {false, false, true, true, false, true}},
        {"4x, silent from the start", fourTimes, 0, {}, {true, true}},
    };
    for (const SilenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, c.start);
        ASSERT_TRUE(plugin.activate());
        const size_t frames = 480 * c.claimed.size();
        Signals input = program(shape.channels, frames);
        for (auto& s : input) std::fill(s.begin() + static_cast<std::ptrdiff_t>(c.soundingFrames), s.end(), 0.0f);
        std::vector<uint64_t> masks;
        const Signals got = runThrough(plugin, input, c.moves, 480, &masks);
        ASSERT_EQ(masks.size(), c.claimed.size());
        const uint64_t all = shape.channels == 2 ? 3u : 1u;
        for (size_t b = 0; b < masks.size(); ++b) EXPECT_EQ(masks[b], c.claimed[b] ? all : 0u) << "block " << b;
    }
}

}  // namespace
}  // namespace clap_test
