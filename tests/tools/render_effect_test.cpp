// render at the plug-ins' other settings (--quality, --drive, --output,
// --mix): the output lines up with the input and has its length at every
// quality, at Mix 0 % it is the input itself, its samples do not depend on
// the blocks, each channel comes out as it would alone, pipes carry the
// same samples, the defaults given out loud are the plain render byte for
// byte, and the report says what ran. That the samples are the plug-ins' own is render_plugins_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "audio_fixture.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

std::string library() { return std::string(" --lib ") + VORLIX_LIBRARY_PATH; }

AudioData noise(int channels, size_t frames, float spread, uint32_t seed) {
    AudioData audio;
    audio.channels = channels;
    audio.rate = 48000;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-spread, spread);
    audio.samples.resize(frames * static_cast<size_t>(channels));
    for (float& x : audio.samples) x = values(random);
    return audio;
}

// Index of the first sample whose bits differ, or -1.
long firstDifference(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size()) return static_cast<long>(std::min(got.size(), want.size()));
    for (size_t k = 0; k < got.size(); ++k)
        if (std::memcmp(&got[k], &want[k], sizeof(float)) != 0) return static_cast<long>(k);
    return -1;
}

AudioData rendered(const std::string& dir, const std::string& arguments) {
    const ToolRun run = runTool("render " + arguments + " --quiet" + library(), dir);
    EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
    AudioData out;
    const std::string name = arguments.substr(arguments.find(' ') + 1, arguments.find(' ', arguments.find(' ') + 1) -
                                                                            arguments.find(' ') - 1);
    EXPECT_TRUE(readAudioFile(dir + "/" + name, out)) << arguments;
    return out;
}

const char* const kQualities[] = {"exact", "2x", "4x", "8x"};

// At Mix 0 % the output is the dry input delayed by the latency, which
// render takes off again: the input itself, frame for frame, whatever Drive
// and Output are, for files shorter than the latency and blocks shorter
// than it too.
TEST(RenderEffect, MixZeroGivesTheInputAtEveryQuality) {
    const std::string dir = scratchDirectory("effect-dry");
    for (size_t frames : {size_t{1}, size_t{46}, size_t{3000}}) {
        const AudioData in = noise(2, frames, 2.0f, 3);
        ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
        for (const char* quality : kQualities) {
            for (int block : {7, 1024}) {
                const std::string arguments = "in.wav out.wav --mix 0 --drive 12 --output -12 --thresh 0.3 --quality " +
                                              std::string(quality) + " --block " + std::to_string(block);
                const AudioData out = rendered(dir, arguments);
                EXPECT_EQ(out.frames(), frames) << arguments;
                EXPECT_EQ(firstDifference(out.samples, in.samples), -1) << arguments << ", " << frames << " frames";
            }
        }
    }
}

// Processed, the output still has the input's length; and a file that is
// all latency comes out as long as it went in.
TEST(RenderEffect, OutputHasTheInputsLengthAtEveryQuality) {
    const std::string dir = scratchDirectory("effect-length");
    for (size_t frames : {size_t{1}, size_t{30}, size_t{47}, size_t{48}, size_t{5000}}) {
        ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(1, frames, 1.0f, 4)));
        for (const char* quality : kQualities) {
            const std::string arguments = "in.wav out.wav --drive 6 --thresh 0.5 --block 20 --quality " + std::string(quality);
            EXPECT_EQ(rendered(dir, arguments).frames(), frames) << arguments;
        }
    }
}

// The chain steps every setting per frame and the filters carry their state
// from call to call: one frame per call, odd sizes and sizes drawn at random
// give the samples of blocks of 1024, at every quality.
TEST(RenderEffect, RandomBlocksGiveTheBitsOfFixedBlocksAtEveryQuality) {
    const std::string dir = scratchDirectory("effect-blocks");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(3, 4000, 2.5f, 5)));
    for (const char* quality : kQualities) {
        const std::string common = " --thresh 0.6 --drive 5.5 --output -3.25 --mix 70 --quality " + std::string(quality);
        const AudioData fixed = rendered(dir, "in.wav fixed.wav --block 1024" + common);
        ASSERT_EQ(fixed.frames(), 4000u);
        for (const char* blocks : {"--block 1", "--block 37", "--block 300 --random-blocks 3", "--block 4096 --random-blocks 8"}) {
            const AudioData other = rendered(dir, "in.wav other.wav " + std::string(blocks) + common);
            EXPECT_EQ(firstDifference(other.samples, fixed.samples), -1) << quality << ", " << blocks;
        }
    }
}

// Each channel of a file of five is rendered as the same channel alone.
TEST(RenderEffect, EachChannelAsItWouldBeAlone) {
    const std::string dir = scratchDirectory("effect-channels");
    const AudioData in = noise(5, 3000, 2.0f, 6);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const std::string common = " --thresh 0.4 --quality 4x --drive 6 --output -6 --mix 80 --random-blocks 2";
    const AudioData all = rendered(dir, "in.wav all.wav" + common);
    ASSERT_EQ(all.channels, 5);
    for (int c = 0; c < 5; ++c) {
        AudioData alone = in;
        alone.channels = 1;
        alone.samples.clear();
        std::vector<float> want;
        for (size_t k = 0; k < in.frames(); ++k) {
            alone.samples.push_back(in.samples[k * 5 + static_cast<size_t>(c)]);
            want.push_back(all.samples[k * 5 + static_cast<size_t>(c)]);
        }
        ASSERT_TRUE(writeAudioFile(dir + "/alone.wav", alone));
        EXPECT_EQ(firstDifference(rendered(dir, "alone.wav out.wav" + common).samples, want), -1) << "channel " << c;
    }
}

// Through pipes, from standard input to standard output, the samples of
// the same render between files.
TEST(RenderEffect, ThroughPipesAsBetweenFiles) {
    const std::string dir = scratchDirectory("effect-pipes");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(2, 5000, 2.0f, 10)));
    const std::string common = " --format au:float --thresh 0.5 --quality 8x --drive 3 --mix 60" + library();
    ASSERT_EQ(runTool("render in.wav named.au --quiet" + common, dir).status, 0);
    const ToolRun piped = runCommand("cd '" + dir + "' && { cat in.wav | '" + VORLIX_HOST_TOOL + "' render - -" + common +
                                     " > piped.au; }");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.err.find("latency    42 frames"), std::string::npos) << piped.err;
    EXPECT_EQ(runCommand("cmp '" + dir + "/named.au' '" + dir + "/piped.au'").status, 0);
}

// The report's lines but the timings, which vary from run to run.
std::vector<std::string> untimed(const ToolRun& run) {
    std::vector<std::string> lines;
    for (const std::string& line : run.outLines())
        if (line.rfind("time ", 0) != 0 && line.rfind("settling ", 0) != 0) lines.push_back(line);
    return lines;
}

// The defaults given out loud are the plain render: the same bytes, with a
// threshold file and random blocks too, and the same report but for the
// lines that say what the settings were.
TEST(RenderEffect, DefaultsGivenAreThePlainRender) {
    const std::string dir = scratchDirectory("effect-defaults");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(2, 5000, 2.0f, 7)));
    AudioData thresholds = noise(1, 5000, 1.0f, 8);
    for (float& t : thresholds.samples) t = 0.05f + std::fabs(t);
    ASSERT_TRUE(writeAudioFile(dir + "/t.wav", thresholds));
    const std::set<std::string> settingLines = {"quality    Exact, the module at 48000 Hz", "drive      0 dB",
                                                "output     0 dB", "mix        100 %", "latency    none"};
    for (const char* common : {" --thresh 0.3", " --thresh-file t.wav --random-blocks 4 --block 700"}) {
        const ToolRun plain = runTool("render in.wav plain.wav" + std::string(common) + library(), dir);
        const ToolRun given = runTool("render in.wav given.wav --quality EXACT --drive -0 --output 0 --mix 100" +
                                      std::string(common) + library(), dir);
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(given.status, 0) << given.err;
        EXPECT_EQ(runCommand("cmp '" + dir + "/plain.wav' '" + dir + "/given.wav'").status, 0) << common;
        std::vector<std::string> withoutSettings;
        for (const std::string& line : untimed(given)) {
            if (settingLines.count(line) == 0) withoutSettings.push_back(line);
        }
        EXPECT_EQ(untimed(given).size(), untimed(plain).size() + settingLines.size()) << given.out;
        std::vector<std::string> expected = untimed(plain);
        expected[0] = "wrote      given.wav";
        EXPECT_EQ(withoutSettings, expected) << given.out;
    }
}

// The report names the settings and the latency taken off, and the module
// still settles after the filters' tail.
TEST(RenderEffect, ReportSaysWhatRan) {
    const std::string dir = scratchDirectory("effect-report");
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noise(2, 9600, 2.0f, 9)));
    const ToolRun run = runTool("render in.wav out.wav --thresh 0.5 --quality 8X --drive 6 --output -6.5 --mix 50 --rate 44100" +
                                library(), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.outLines();
    const std::vector<std::string> wanted = {
        "frames     9600 (0.20 s at 48000 Hz), 2 channels",
        "rate       352800 Hz sent to the module (44100 Hz at 8x)",
        "threshold  0.5",
        "quality    8x, the module at 352800 Hz",
        "drive      6 dB",
        "output     -6.5 dB",
        "mix        50 %",
        "latency    42 frames, taken off the front and run out at the end",
        "settled    channel 1 after 1024 samples of silence",
        "settled    channel 2 after 1024 samples of silence"};
    for (const std::string& line : wanted)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << run.out;
    EXPECT_NE(run.out.find("\nclipped    "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("% of the module's samples are at +-T\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tool_test
