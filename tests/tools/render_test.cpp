// render gives exactly the samples of the kernel called directly on the same
// data, block by block, for any block pattern and channel count.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "audio_fixture.h"
#include "block_sizes.h"
#include "saturate_kernel.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

AudioData noise(int channels, size_t frames, float spread, uint32_t seed) {
    AudioData audio;
    audio.channels = channels;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-spread, spread);
    audio.samples.resize(frames * static_cast<size_t>(channels));
    for (float& x : audio.samples) x = values(random);
    return audio;
}

// The kernel over the same blocks the tool uses; `thresholds` per frame.
std::vector<float> expected(const AudioData& in, const std::vector<float>& thresholds, vorlix_tool::BlockSizes sizes) {
    const auto channels = static_cast<size_t>(in.channels);
    const auto frames = static_cast<int64_t>(in.frames());
    std::vector<float> out(in.samples.size());
    std::vector<float> signal, result;
    for (int64_t at = 0; at < frames;) {
        const int32_t count = sizes.next(frames - at);
        signal.resize(static_cast<size_t>(count));
        result.resize(static_cast<size_t>(count));
        for (size_t c = 0; c < channels; ++c) {
            for (int32_t k = 0; k < count; ++k) signal[static_cast<size_t>(k)] = in.samples[static_cast<size_t>(at + k) * channels + c];
            vorlix::saturateSpanReference(signal.data(), result.data(), count, thresholds[static_cast<size_t>(at)]);
            for (int32_t k = 0; k < count; ++k) out[static_cast<size_t>(at + k) * channels + c] = result[static_cast<size_t>(k)];
        }
        at += count;
    }
    return out;
}

void expectSameSamples(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], want[k]) << what << ", sample " << k;
}

struct Pattern {
    int channels;
    int32_t block;
    int64_t randomSeed;  // < 0: fixed blocks
};

std::ostream& operator<<(std::ostream& out, const Pattern& p) {
    return out << p.channels << " channels, block " << p.block << (p.randomSeed >= 0 ? " random" : "");
}

class RenderMatchesKernel : public ::testing::TestWithParam<Pattern> {};

TEST_P(RenderMatchesKernel, ConstantThreshold) {
    const Pattern p = GetParam();
    const std::string dir = scratchDirectory("render");
    const AudioData in = noise(p.channels, 9000, 3.0f, 11);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    std::string arguments = "render " + dir + "/in.wav " + dir + "/out.wav --thresh 0.75 --block " + std::to_string(p.block) +
                            " --lib " + VORLIX_LIBRARY_PATH;
    if (p.randomSeed >= 0) arguments += " --random-blocks " + std::to_string(p.randomSeed);
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    AudioData out;
    ASSERT_TRUE(readAudioFile(dir + "/out.wav", out));
    EXPECT_EQ(out.channels, in.channels);
    EXPECT_EQ(out.format, in.format);
    const std::vector<float> thresholds(in.frames(), 0.75f);
    expectSameSamples(out.samples, expected(in, thresholds, {p.block, p.randomSeed >= 0, static_cast<uint32_t>(p.randomSeed)}),
                      arguments);
}

// A threshold file: the first sample of each block is the one that counts.
TEST_P(RenderMatchesKernel, ThresholdFile) {
    const Pattern p = GetParam();
    const std::string dir = scratchDirectory("render-thresh");
    const AudioData in = noise(p.channels, 7000, 2.0f, 12);
    AudioData thresh = noise(1, in.frames(), 1.0f, 13);
    for (float& t : thresh.samples) t = 0.1f + std::fabs(t);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    ASSERT_TRUE(writeAudioFile(dir + "/thresh.wav", thresh));
    std::string arguments = "render " + dir + "/in.wav " + dir + "/out.wav --thresh-file " + dir + "/thresh.wav --block " +
                            std::to_string(p.block) + " --lib " + VORLIX_LIBRARY_PATH;
    if (p.randomSeed >= 0) arguments += " --random-blocks " + std::to_string(p.randomSeed);
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    AudioData out;
    ASSERT_TRUE(readAudioFile(dir + "/out.wav", out));
    expectSameSamples(out.samples,
                      expected(in, thresh.samples, {p.block, p.randomSeed >= 0, static_cast<uint32_t>(p.randomSeed)}),
                      arguments);
}

// A threshold file shorter than the input holds its last sample, through the
// end of the input and the silence after it.
TEST(Render, ShortThresholdFileHoldsItsLastSample) {
    const std::string dir = scratchDirectory("render-short-thresh");
    const AudioData in = noise(1, 3000, 2.0f, 21);
    AudioData thresh;
    thresh.samples = {0.9f, 0.9f, 0.4f};
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    ASSERT_TRUE(writeAudioFile(dir + "/thresh.wav", thresh));
    const ToolRun run = runTool("render " + dir + "/in.wav " + dir + "/out.wav --block 2 --thresh-file " + dir +
                                "/thresh.wav --lib " + VORLIX_LIBRARY_PATH);
    ASSERT_EQ(run.status, 0) << run.err;
    AudioData out;
    ASSERT_TRUE(readAudioFile(dir + "/out.wav", out));
    std::vector<float> perFrame(in.frames(), 0.4f);
    perFrame[0] = perFrame[1] = 0.9f;
    expectSameSamples(out.samples, expected(in, perFrame, {2, false, 0}), "short threshold file");
    EXPECT_NE(run.out.find("settled    channel 1 after 2 samples"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Patterns, RenderMatchesKernel,
                         ::testing::Values(Pattern{1, 1024, -1}, Pattern{2, 1, -1}, Pattern{2, 17, -1},
                                           Pattern{5, 4096, -1}, Pattern{1, 500, 3}, Pattern{3, 64, 9}));

TEST(Render, KeepsTheInputsFormatUnlessToldOtherwise) {
    const std::string dir = scratchDirectory("render-format");
    AudioData in = noise(2, 3000, 0.9f, 5);
    in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    in.rate = 22050;
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const std::string common = " --thresh 0.3 --lib " + std::string(VORLIX_LIBRARY_PATH);
    ASSERT_EQ(runTool("render " + dir + "/in.wav " + dir + "/same.wav" + common).status, 0);
    ASSERT_EQ(runTool("render " + dir + "/in.wav " + dir + "/float.flac --format flac:pcm24" + common).status, 0);
    AudioData same, other;
    ASSERT_TRUE(readAudioFile(dir + "/same.wav", same));
    ASSERT_TRUE(readAudioFile(dir + "/float.flac", other));
    EXPECT_EQ(same.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(same.rate, 22050);
    EXPECT_EQ(same.frames(), 3000u);
    EXPECT_EQ(other.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    for (size_t k = 0; k < same.samples.size(); ++k) EXPECT_NEAR(same.samples[k], other.samples[k], 1.0 / 32768) << k;
}

TEST(Render, ReportsLevelsAndSettling) {
    const std::string dir = scratchDirectory("render-summary");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(2, 5000, 2.0f, 8)));
    const ToolRun run = runTool("render " + dir + "/in.wav " + dir + "/out.wav --thresh 0.5 --block 256 --lib " +
                                VORLIX_LIBRARY_PATH);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line when not on a terminal
    for (const char* text : {"frames     5000", "2 channels", "out        peak 0.5000", "settled    channel 1 after 256 samples",
                             "settled    channel 2 after 256 samples", "clipped", "ms per second of audio"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

}  // namespace
}  // namespace tool_test
