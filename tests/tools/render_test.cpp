// render gives exactly the samples of the kernel called directly on the same
// data, block by block, for any block pattern and channel count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "audio_fixture.h"
#include "block_sizes.h"
#include "saturate_kernel.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

// The fixed seed repeats the same samples on every run, so a failure can be reproduced. Samples
// are interleaved: 2 channels and 5000 frames make 10000 values. Rate and format stay at
// AudioData's defaults, and callers that need others set them afterwards.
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
    // Each channel is cut out of the interleaved samples block by block, run through the kernel
    // and put back in its place. `sizes` is a copy, so drawing from it leaves the caller's object
    // where it was.
    const auto channels = static_cast<size_t>(in.channels);
    const auto frames = static_cast<int64_t>(in.frames());
    std::vector<float> out(in.samples.size());
    std::vector<float> signal, result;
    for (int64_t at = 0; at < frames;) {
        // The count must lie between 1 and the frames left: zero would loop for ever, more would
        // index past the input. With blocks of 17 over 9000 frames, 529 blocks cover 8993 and the
        // last may hold only 7.
        const int32_t count = sizes.next(frames - at);
        signal.resize(static_cast<size_t>(count));
        result.resize(static_cast<size_t>(count));
        for (size_t c = 0; c < channels; ++c) {
            // Channel c of frame f sits at f * channels + c: with 2 channels, at = 17, k = 3 and c
            // = 1, that is sample 41.
            for (int32_t k = 0; k < count; ++k) signal[static_cast<size_t>(k)] = in.samples[static_cast<size_t>(at + k) * channels + c];
            // The threshold of the block's first frame serves the whole block and each channel;
            // the entries for its other frames are not read.
            vorlix::saturateSpanReference(signal.data(), result.data(), count, thresholds[static_cast<size_t>(at)]);
            for (int32_t k = 0; k < count; ++k) out[static_cast<size_t>(at + k) * channels + c] = result[static_cast<size_t>(k)];
        }
        at += count;
    }
    return out;
}

// The comparison is exact, with no tolerance, so it suits only outputs stored as floats. A failed
// ASSERT leaves this helper, not the test that called it.
void expectSameSamples(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    // Sizes come first because the loop indexes `want` by the length of `got`.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], want[k]) << what << ", sample " << k;
}

// One row of the parameter table. The same three values build the tool's command line and the
// BlockSizes given to `expected`, so both sides cut the audio alike.
struct Pattern {
    int channels;
    int32_t block;
    // From 0 up it is also the seed passed to --random-blocks.
    int64_t randomSeed;  // < 0: fixed blocks
};

// googletest prints the parameter with this when a case fails: {3, 64, 9} reads "3 channels, block
// 64 random". The seed is not shown here, but the arguments in the failure messages carry it.
std::ostream& operator<<(std::ostream& out, const Pattern& p) {
    return out << p.channels << " channels, block " << p.block << (p.randomSeed >= 0 ? " random" : "");
}

class RenderMatchesKernel : public ::testing::TestWithParam<Pattern> {};

TEST_P(RenderMatchesKernel, ConstantThreshold) {
    const Pattern p = GetParam();
    const std::string dir = scratchDirectory("render");
    // With a threshold of 0.75 the curve flattens at 2T = 1.5, so noise up to 3 lands on both
    // sides of that point.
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
    // The format is the default one that `noise` left in place. It has to store floats unrounded,
    // or the exact comparison below could not hold.
    EXPECT_EQ(out.format, in.format);
    // One entry per frame, as `expected` looks thresholds up by the frame a block starts at.
    const std::vector<float> thresholds(in.frames(), 0.75f);
    // The block sizes are drawn afresh from the same size, flag and seed, and must come out in the
    // tool's sequence. For fixed blocks the flag is false, and the seed of -1 is cast to
    // 4294967295.
    expectSameSamples(out.samples, expected(in, thresholds, {p.block, p.randomSeed >= 0, static_cast<uint32_t>(p.randomSeed)}),
                      arguments);
}

// A threshold file: the first sample of each block is the one that counts.
TEST_P(RenderMatchesKernel, ThresholdFile) {
    const Pattern p = GetParam();
    const std::string dir = scratchDirectory("render-thresh");
    const AudioData in = noise(p.channels, 7000, 2.0f, 12);
    // Mono and as long as the input, so its samples serve directly as the per-frame thresholds of
    // `expected`.
    AudioData thresh = noise(1, in.frames(), 1.0f, 13);
    // Folds -1..1 into 0.1..1.1, so no threshold is zero or negative: -0.5 becomes 0.6.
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
    // Neighbouring frames have different thresholds, so a block that starts one frame off picks
    // another value and the samples differ.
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
    // With blocks of 2, the first block starts at frame 0 and takes 0.9, the second starts at
    // frame 2 and takes 0.4. The blocks from frame 4 on start past the end of this file and must
    // keep 0.4.
    thresh.samples = {0.9f, 0.9f, 0.4f};
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    ASSERT_TRUE(writeAudioFile(dir + "/thresh.wav", thresh));
    const ToolRun run = runTool("render " + dir + "/in.wav " + dir + "/out.wav --block 2 --thresh-file " + dir +
                                "/thresh.wav --lib " + VORLIX_LIBRARY_PATH);
    ASSERT_EQ(run.status, 0) << run.err;
    AudioData out;
    ASSERT_TRUE(readAudioFile(dir + "/out.wav", out));
    std::vector<float> perFrame(in.frames(), 0.4f);
    // Frame 1 is filled in for completeness; no block of 2 starts there, so its value is not read.
    perFrame[0] = perFrame[1] = 0.9f;
    expectSameSamples(out.samples, expected(in, perFrame, {2, false, 0}), "short threshold file");
    // 2 samples are one block of the silence that follows the input.
    EXPECT_NE(run.out.find("settled    channel 1 after 2 samples"), std::string::npos) << run.out;
}

// Blocks of 1 make each frame its own block. 17, 1024 and 4096 divide neither 9000 nor 7000, so
// those runs end in a short block: 4096 leaves 808 frames of 9000 and 2904 of 7000.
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
    // The silence run after the end of the input must not lengthen the file.
    EXPECT_EQ(same.frames(), 3000u);
    EXPECT_EQ(other.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // Both files come from the same input and threshold, but one is rounded to 16 bits and the
    // other to 24. They may differ by up to one 16-bit step, 1/32768.
    for (size_t k = 0; k < same.samples.size(); ++k) EXPECT_NEAR(same.samples[k], other.samples[k], 1.0 / 32768) << k;
}

TEST(Render, ReportsLevelsAndSettling) {
    const std::string dir = scratchDirectory("render-summary");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(2, 5000, 2.0f, 8)));
    const ToolRun run = runTool("render " + dir + "/in.wav " + dir + "/out.wav --thresh 0.5 --block 256 --lib " +
                                VORLIX_LIBRARY_PATH);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line when not on a terminal
    // The output peak is the threshold itself: noise up to 2 goes well past 2T = 1, where the
    // curve has reached 0.5. Both channels settle after 256 samples, one block of silence.
    for (const char* text : {"frames     5000", "2 channels", "out        peak 0.5000", "settled    channel 1 after 256 samples",
                             "settled    channel 2 after 256 samples", "clipped", "ms per second of audio"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

// The output's format follows its extension, whatever the input's was; an
// explicit --format wins over it.
TEST(Render, OutputFormatFollowsTheExtension) {
    const std::string dir = scratchDirectory("render-extension");
    AudioData in = noise(2, 2000, 0.9f, 6);
    in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const struct {
        const char* name;
        // Ogg is the row whose sample type is not the input's 16-bit PCM. OUT.FLAC checks that the
        // case of the extension does not matter.
        int format;  // major type, and the sample type where it is not the input's
    } cases[] = {{"out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                 {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, {"out.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                 {"out.au", SF_FORMAT_AU | SF_FORMAT_PCM_16},     {"out.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
                 {"out.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},   {"out.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
                 {"OUT.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}};
    for (const auto& c : cases) {
        // The tool runs inside `dir`, so the bare file names resolve there.
        const ToolRun run = runTool("render in.wav " + std::string(c.name) + " --quiet --thresh 0.3 --lib " + VORLIX_LIBRARY_PATH, dir);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        AudioData out;
        ASSERT_TRUE(readAudioFile(dir + "/" + c.name, out)) << c.name;
        EXPECT_EQ(out.format, c.format) << c.name << std::hex << ": 0x" << out.format;
        EXPECT_EQ(out.frames(), 2000u) << c.name;
    }
    // "wav" names only the file type; the 16-bit samples still come from the input. The name
    // told.flac is kept although the content is a WAV.
    ASSERT_EQ(runTool("render in.wav told.flac --format wav --quiet --lib " + std::string(VORLIX_LIBRARY_PATH), dir).status, 0);
    AudioData told;
    ASSERT_TRUE(readAudioFile(dir + "/told.flac", told));
    EXPECT_EQ(told.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// A WAV whose data chunk claims `bytes`, far more than it holds.
void claimDataBytes(const std::string& path, uint32_t bytes) {
    // Opening for both reading and writing keeps the existing content; out alone would truncate
    // it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string head(64, '\0');
    file.read(&head[0], 64);
    const size_t data = head.find("data");
    ASSERT_NE(data, std::string::npos);
    char size[4];
    // WAV sizes are little-endian, lowest byte first: 0x7FFF0000 is written as 00 00 FF 7F.
    for (int k = 0; k < 4; ++k) size[k] = static_cast<char>(bytes >> (8 * k));
    // A file shorter than 64 bytes leaves the stream in a failed state after the read, and seekp
    // would then do nothing.
    file.clear();
    // The size follows directly after the four letters of the chunk's name.
    file.seekp(static_cast<std::streamoff>(data + 4));
    file.write(size, 4);
}

// The report says what was written: the file type and the sample type, the
// ones the extension and the input chose or the ones render had to choose.
TEST(Render, ReportNamesTheTypeWritten) {
    const std::string dir = scratchDirectory("render-type");
    AudioData pcm = noise(2, 3000, 0.9f, 7);
    pcm.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(writeAudioFile(dir + "/pcm16.wav", pcm));
    ASSERT_TRUE(writeAudioFile(dir + "/float.wav", noise(1, 3000, 0.9f, 8)));
    // At one byte per sample in mono, the claimed byte count is also the claimed frame count.
    AudioData bytes = noise(1, 1000, 0.9f, 9);
    bytes.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    ASSERT_TRUE(writeAudioFile(dir + "/claims.wav", bytes));
    // 2147418112 claimed samples at 4 bytes each make 8589672448 bytes, past the 4294967295 that a
    // 32-bit size field can express.
    claimDataBytes(dir + "/claims.wav", 0x7FFF0000u);  // as floats, more than a WAV holds
    // Does two jobs: it finds out whether MP3 can be written, and it leaves the in.mp3 that a case
    // below reads.
    const bool mp3 = runTool("render float.wav in.mp3 --quiet --lib " + std::string(VORLIX_LIBRARY_PATH), dir).status == 0;
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        {"pcm16.wav out.wav", "WAV (Microsoft), 16-bit PCM"},
        {"pcm16.wav out.flac", "FLAC (Free Lossless Audio Codec), 16-bit PCM"},
        {"pcm16.wav out.ogg", "OGG (OGG Container format), Vorbis"},
        {"float.wav out.au", "AU (Sun/NeXT), 32-bit float"},
        {"float.wav out.caf --format :double", "CAF (Apple Core Audio File), 64-bit float"},
        // Floats in a FLAC: the nearest it holds.
        {"in.mp3 out.flac", "FLAC (Free Lossless Audio Codec), 24-bit PCM"},
        // Set to be RF64 by the header's claim, and a WAV again once the audio fit.
        {"claims.wav out.wav --format wav:float", "WAV (Microsoft), 32-bit float"},
    };
    for (const auto& c : cases) {
        if (!mp3 && std::string(c.arguments).find("mp3") != std::string::npos) continue;  // this libsndfile writes no MP3
        const ToolRun run = runTool("render " + std::string(c.arguments) + " --lib " + VORLIX_LIBRARY_PATH, dir);
        ASSERT_EQ(run.status, 0) << c.arguments << ": " << run.err;
        // The newlines at both ends pin the whole line, so extra text before or after the type
        // fails too.
        EXPECT_NE(run.out.find("\nformat     " + std::string(c.line) + "\n"), std::string::npos) << c.arguments << "\n" << run.out;
        // The lines before it stay where they were.
        EXPECT_EQ(run.out.rfind("wrote      out.", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("\nframes     "), std::string::npos) << run.out;
    }
}

// "-" writes to standard output in a type that streams, the report going to
// standard error; what arrives is the kernel's output.
TEST(Render, DashWritesAStreamToStandardOutput) {
    const std::string dir = scratchDirectory("render-stdout");
    const AudioData in = noise(1, 3000, 1.5f, 12);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    for (const char* type : {"au:float", "flac"}) {
        const ToolRun run = runTool("render in.wav - --format " + std::string(type) + " --thresh 0.4 --block 1024 --lib " +
                                    VORLIX_LIBRARY_PATH, dir);
        ASSERT_EQ(run.status, 0) << type << ": " << run.err;
        EXPECT_NE(run.err.find("wrote      standard output"), std::string::npos) << run.err;
        // Checked before `received` is written: the run itself must leave no file behind, not even
        // one named "-".
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"in.wav"}) << type;
        const std::string path = dir + "/received";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before they are read back.
        std::ofstream(path, std::ios::binary) << run.out;
        AudioData out;
        ASSERT_TRUE(readAudioFile(path, out)) << type;
        const std::vector<float> want = expected(in, std::vector<float>(in.frames(), 0.4f), vorlix_tool::BlockSizes(1024, false, 0));
        // Float AU must match exactly. FLAC stores integers, so it gets a tolerance of one 16-bit
        // step.
        if (std::string(type) == "au:float") expectSameSamples(out.samples, want, type);
        else for (size_t k = 0; k < want.size(); ++k) ASSERT_NEAR(out.samples[k], want[k], 1.0 / 32768) << k;
        // Otherwise the next type's directory check would find this file.
        std::remove(path.c_str());
    }
}

// Durations are in the file's own rate, whatever rate the module is told,
// and the processing time leaves out the settling silence.
TEST(Render, ReportKeepsTheFilesRateAndTheSettlingApart) {
    const std::string dir = scratchDirectory("render-rate");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(1, 44100, 0.5f, 3)));
    const ToolRun run = runTool("render in.wav out.wav --rate 1 --lib " + std::string(VORLIX_LIBRARY_PATH), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // 44100 frames at the file's 44100 Hz last 1.00 s; reckoned with --rate 1 they would last
    // 44100 s.
    for (const char* text : {"frames     44100 (1.00 s at 44100 Hz)", "rate       1 Hz sent to the module\n",
                             "ms per second of audio per channel\n", "settling   ", "ms for the silence after the end"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

// The default threshold of 5 bends every sample of a file in -1..1: the
// parabola reaches T only at 2T = 10.
TEST(Render, DefaultThresholdBendsAnIntegerFile) {
    const std::string dir = scratchDirectory("render-default");
    AudioData in;
    in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // 30000/32768 is exact in 16 bits and prints as 0.9155. The expected 0.8736 fits x - x*x /
    // (4T): 0.9155 - 0.8382 / 20.
    in.samples = {0.0f, 30000.0f / 32768, -0.5f, 0.25f};
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const ToolRun run = runTool("render in.wav out.wav --lib " + std::string(VORLIX_LIBRARY_PATH), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("threshold  5\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("in         peak 0.9155"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("out        peak 0.8736"), std::string::npos) << run.out;
    AudioData out;
    ASSERT_TRUE(readAudioFile(dir + "/out.wav", out));
    // Starts at 1 because the first sample is zero and cannot shrink. The smallest change, at
    // 0.25, is about 0.003, some 100 steps of 16 bits, so rounding cannot hide it.
    for (size_t k = 1; k < in.samples.size(); ++k) EXPECT_LT(std::fabs(out.samples[k]), std::fabs(in.samples[k])) << k;
}

}  // namespace
}  // namespace tool_test
