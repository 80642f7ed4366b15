// The samples render writes and the figures it reports: integer files rounded
// to the nearest step and clipped to the type's range, thresholds that are
// not finite refused, NaN never hidden from the peak and RMS, files whose
// headers claim more (or far more) than they hold read to their real end
// and said to be cut short once, a pipe of each type read whole or refused,
// and a lossy file read back.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

#include "audio_fixture.h"
#include "saturate_kernel.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

std::string library() { return std::string(" --lib ") + VORLIX_LIBRARY_PATH; }

int occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

std::string caseName(const char* what) {
    std::string name = what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Every sample of a file as the 32-bit words sf_readf_int gives: the file's
// integer in the top bits, exactly.
bool readIntegers(const std::string& path, std::vector<int32_t>& samples) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    samples.resize(static_cast<size_t>(info.frames * info.channels));
    const bool ok = sf_readf_int(file, samples.data(), info.frames) == info.frames;
    sf_close(file);
    return ok;
}

struct IntegerCase {
    const char* format;
    int bits;
};

std::ostream& operator<<(std::ostream& out, const IntegerCase& c) { return out << c.format; }

class RenderIntegerOutput : public ::testing::TestWithParam<IntegerCase> {};

// The kernel's float output, scaled to the type, rounded to nearest and held
// to the type's range; libsndfile's conversion alone rounds down.
TEST_P(RenderIntegerOutput, RoundsToNearestAndClips) {
    const IntegerCase c = GetParam();
    const std::string dir = scratchDirectory("integer");
    AudioData in;
    in.channels = 2;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> values(-3.5f, 3.5f);
    in.samples.resize(2 * 6000);
    for (float& x : in.samples) x = values(random);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const float threshold = 1.25f;  // outputs reach past full scale, to be clipped
    const std::string out = dir + "/out." + std::string(c.format).substr(0, std::string(c.format).find(':'));
    const ToolRun run =
        runTool("render in.wav " + out + " --format " + c.format + " --thresh 1.25 --quiet" + library(), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int32_t> got;
    ASSERT_TRUE(readIntegers(out, got));
    ASSERT_EQ(got.size(), in.samples.size());
    std::vector<float> want(in.samples.size());
    vorlix::saturateSpanReference(in.samples.data(), want.data(), static_cast<int32_t>(want.size()), threshold);
    const double scale = std::ldexp(1.0, c.bits - 1);
    int rounded = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const double step = std::min(scale - 1, std::max(-scale, std::nearbyint(static_cast<double>(want[k]) * scale)));
        const auto expected = static_cast<int64_t>(step) * (int64_t{1} << (32 - c.bits));
        ASSERT_EQ(got[k], expected) << c.format << ", sample " << k << ": " << want[k];
        rounded += std::fabs(want[k]) < 1.0f && std::nearbyint(want[k] * scale) != std::floor(want[k] * scale);
    }
    // A float's 24 bits of mantissa always fit 32-bit steps exactly.
    if (c.bits < 32) {
        EXPECT_GT(rounded, 100) << "the data should hold samples that rounding takes up";
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RenderIntegerOutput,
                         ::testing::Values(IntegerCase{"wav:pcm16", 16}, IntegerCase{"wav:pcm24", 24},
                                           IntegerCase{"wav:pcm32", 32}, IntegerCase{"wav:pcmu8", 8},
                                           IntegerCase{"aiff:pcm8", 8}, IntegerCase{"flac:pcm16", 16},
                                           IntegerCase{"flac:pcm24", 24}, IntegerCase{"au:pcm16", 16}),
                         [](const ::testing::TestParamInfo<IntegerCase>& param) { return caseName(param.param.format); });

struct ThresholdCase {
    const char* what;
    std::vector<float> samples;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const ThresholdCase& c) { return out << c.what; }

class RenderThresholdFile : public ::testing::TestWithParam<ThresholdCase> {};

// A threshold that is not a finite number, or none at all, stops the render
// with exit status 1, and no output (nor part of one) is left.
TEST_P(RenderThresholdFile, RefusesWhatIsNoThreshold) {
    const ThresholdCase& c = GetParam();
    const std::string dir = scratchDirectory("bad-thresh");
    AudioData in;
    in.samples.assign(20000, 0.5f);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    AudioData thresholds;
    thresholds.samples = c.samples;
    ASSERT_TRUE(writeAudioFile(dir + "/t.wav", thresholds));
    for (const char* out : {"out.wav", "out.flac"}) {
        const ToolRun run = runTool("render in.wav " + std::string(out) + " --thresh-file t.wav" + library(), dir);
        EXPECT_EQ(run.status, 1) << c.what << " to " << out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        const std::vector<std::string> left = filesIn(dir);
        EXPECT_EQ(left.size(), 2u) << c.what << " to " << out << " left " << (left.size() > 2 ? left[2] : "");
    }
}

std::vector<float> withAt(size_t size, float fill, size_t at, float value) {
    std::vector<float> samples(size, fill);
    samples[at] = value;
    return samples;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RenderThresholdFile,
    ::testing::Values(
        ThresholdCase{"all NaN", std::vector<float>(20000, std::numeric_limits<float>::quiet_NaN()),
                      "threshold file t.wav holds nan at frame 0; every threshold must be a finite number"},
        ThresholdCase{"minus infinity", std::vector<float>(20000, -std::numeric_limits<float>::infinity()),
                      "holds -inf at frame 0"},
        ThresholdCase{"NaN late in the file", withAt(20000, 0.3f, 15000, std::numeric_limits<float>::quiet_NaN()),
                      "holds nan at frame 15000"},
        ThresholdCase{"infinity met in the settling silence",
                      withAt(30000, 0.3f, 20100, std::numeric_limits<float>::infinity()), "holds inf at frame 20100"},
        ThresholdCase{"empty", {}, "threshold file t.wav holds no samples"}),
    [](const ::testing::TestParamInfo<ThresholdCase>& param) { return caseName(param.param.what); });

// NaN in the input stays NaN through the curve: the report says so rather
// than giving the other samples' figures, and an integer file gets 0 for it.
TEST(RenderLevels, ReportNaNSamples) {
    const std::string dir = scratchDirectory("nan-levels");
    AudioData in;
    in.samples.assign(1000, 0.3f);
    in.samples[10] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const ToolRun run = runTool("render in.wav out.wav --format wav:pcm16 --thresh 0.5" + library(), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("in         peak nan  rms nan (1 of 1000 samples are NaN)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("out        peak nan  rms nan (1 of 1000 samples are NaN)"), std::string::npos) << run.out;
    std::vector<int32_t> got;
    ASSERT_TRUE(readIntegers(dir + "/out.wav", got));
    EXPECT_EQ(got[10], 0);
    EXPECT_NE(got[9], 0);
}

// A FLAC file whose header says it holds `claimed` frames.
void claimFrames(const std::string& path, uint64_t claimed) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char bytes[8];
    file.seekg(18);  // "fLaC", the block header, 10 bytes of block and frame sizes
    file.read(bytes, 8);
    bytes[3] = static_cast<char>((bytes[3] & 0xF0) | ((claimed >> 32) & 0x0F));
    for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<char>(claimed >> (24 - 8 * k));
    file.seekp(18);
    file.write(bytes, 8);
}

struct LyingHeader {
    const char* what;
    const char* name;
    int format;
    uint64_t flacClaim;  // 0: the file is cut to half its size instead
};

std::ostream& operator<<(std::ostream& out, const LyingHeader& c) { return out << c.what; }

class RenderLyingHeader : public ::testing::TestWithParam<LyingHeader> {};

// What the file holds is rendered, all of it and no more, in memory that
// does not follow the claim; standard error and the report say the file is
// shorter than its header claims.
TEST_P(RenderLyingHeader, RendersWhatIsThereAndSaysSo) {
    const LyingHeader& c = GetParam();
    const std::string dir = scratchDirectory("lying");
    AudioData in;
    in.format = c.format;
    in.samples.assign(48022, 0.25f);
    const std::string path = dir + "/" + c.name;
    ASSERT_TRUE(writeAudioFile(path, in));
    if (c.flacClaim != 0) {
        claimFrames(path, c.flacClaim);
    } else {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        ASSERT_EQ(truncate(path.c_str(), info.st_size / 2), 0);
    }
    const ToolRun run = runTool("render " + std::string(c.name) + " out.wav --format wav:float" + library(), dir);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
    std::smatch said;
    ASSERT_TRUE(std::regex_search(run.err, said, std::regex("warning: " + std::string(c.name) +
                                                            " ends after ([0-9]+) of the ([0-9]+) frames its header claims")))
        << c.what << ": " << run.err;
    const size_t held = std::stoul(said[1]);
    const uint64_t claimed = std::stoull(said[2]);
    if (c.flacClaim != 0) {
        EXPECT_EQ(claimed, c.flacClaim);
        EXPECT_EQ(held, 48022u);
    } else {
        EXPECT_NEAR(static_cast<double>(claimed), 48022.0, 4.0) << c.what;  // W64 counts its padding
        EXPECT_LT(held, 48022u) << c.what;
        EXPECT_GT(held, 0u) << c.what;
    }
    // Said once on each stream: the warning on standard error, the report's
    // line on standard output; when the report is on standard error too, its
    // line alone.
    EXPECT_EQ(occurrences(run.err, "cut short"), 1) << run.err;
    EXPECT_EQ(occurrences(run.out, "cut short"), 1) << run.out;
    EXPECT_NE(run.out.find("\ninput      cut short: " + std::string(c.name) + " ends after "), std::string::npos) << run.out;
    AudioData out;
    ASSERT_TRUE(readAudioFile(dir + "/out.wav", out));
    EXPECT_EQ(out.frames(), held) << c.what;
    const ToolRun streamed = runTool("render " + std::string(c.name) + " - --format au" + library(), dir);
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(occurrences(streamed.err, "cut short"), 1) << streamed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RenderLyingHeader,
    ::testing::Values(LyingHeader{"WAV cut short", "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
                      LyingHeader{"AIFF cut short", "cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0},
                      LyingHeader{"AU cut short", "cut.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, 0},
                      LyingHeader{"W64 cut short", "cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 0},
                      LyingHeader{"RF64 cut short", "cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_32, 0},
                      LyingHeader{"FLAC cut short", "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
                      LyingHeader{"FLAC claiming 200 M frames", "claims.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                  200000000},
                      LyingHeader{"FLAC claiming 2^36 - 1 frames", "huge.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                  (uint64_t{1} << 36) - 1}),
    [](const ::testing::TestParamInfo<LyingHeader>& param) { return caseName(param.param.what); });

// Whole files of every type say nothing of the kind.
TEST(RenderLyingHeaderNot, WholeFiles) {
    const std::string dir = scratchDirectory("whole");
    for (const char* name : {"a.wav", "a.aiff", "a.au", "a.w64", "a.rf64", "a.flac", "a.caf"}) {
        ASSERT_EQ(runTool("synth " + std::string(name) + " --seconds 1 --silence 0.5", dir).status, 0) << name;
        const ToolRun run = runTool("render " + std::string(name) + " out.wav --quiet" + library(), dir);
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.err, "") << name;
    }
}

// A stream whose header leaves its length open is read to its end without a
// word about a shortfall.
TEST(RenderLyingHeaderNot, OpenLengthFromAPipe) {
    const std::string dir = scratchDirectory("open-length");
    const unsigned char header[24] = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0,   0,   0,   3,   0, 0, 0xAC, 0x44, 0, 0, 0, 1};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(2 * 5000, '\0');
    std::ofstream(dir + "/open.au", std::ios::binary) << bytes;
    const ToolRun run = runCommand("cd '" + dir + "' && { cat open.au | '" + VORLIX_HOST_TOOL + "' render - out.wav" +
                                   library() + "; }");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("frames     5000 "), std::string::npos) << run.out;
}

struct PipedType {
    const char* name;  // the file piped in
    bool streams;      // read whole from a pipe; else refused before anything is written
};

std::ostream& operator<<(std::ostream& out, const PipedType& c) { return out << c.name; }

class RenderFromAPipe : public ::testing::TestWithParam<PipedType> {};

// What comes through a pipe is rendered as the same file named would be, or,
// for the types libsndfile cannot read front to back, refused in one line
// that says so.
TEST_P(RenderFromAPipe, ReadsWholeOrRefuses) {
    const PipedType& c = GetParam();
    const std::string dir = scratchDirectory("pipe");
    ASSERT_EQ(runTool("synth " + std::string(c.name) + " --seconds 1 --silence 0.2", dir).status, 0) << c.name;
    const std::string tool = "'" + std::string(VORLIX_HOST_TOOL) + "'";
    const ToolRun named = runTool("render " + std::string(c.name) + " named.wav --format wav:float" + library(), dir);
    ASSERT_EQ(named.status, 0) << c.name << ": " << named.err;
    const ToolRun piped = runCommand("cd '" + dir + "' && { cat " + c.name + " | " + tool +
                                     " render - piped.wav --format wav:float" + library() + "; }");
    if (c.streams) {
        EXPECT_EQ(piped.status, 0) << c.name << ": " << piped.err;
        EXPECT_EQ(piped.err, "") << c.name;
        const ToolRun same = runCommand("cmp '" + dir + "/named.wav' '" + dir + "/piped.wav'");
        EXPECT_EQ(same.status, 0) << c.name << ": " << same.out;
    } else {
        EXPECT_EQ(piped.status, 1) << c.name;
        EXPECT_EQ(piped.errLines().size(), 1u) << piped.err;
        EXPECT_NE(piped.err.find("cannot read standard input: libsndfile cannot read "), std::string::npos) << piped.err;
        EXPECT_NE(piped.err.find(" from a pipe (it must seek in the file); give the file's name"), std::string::npos)
            << piped.err;
        EXPECT_EQ(access((dir + "/piped.wav").c_str(), F_OK), -1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RenderFromAPipe,
                         ::testing::Values(PipedType{"in.wav", true}, PipedType{"in.aiff", true}, PipedType{"in.au", true},
                                           PipedType{"in.w64", true}, PipedType{"in.ogg", true},
                                           PipedType{"in.flac", false}, PipedType{"in.caf", false},
                                           PipedType{"in.rf64", false}),
                         [](const ::testing::TestParamInfo<PipedType>& param) { return caseName(param.param.name); });

// An MP3 that render wrote is read back, whatever the decoder estimates its
// length to be, and into a WAV of floats rather than of MP3 frames.
TEST(RenderLossy, ReadsBackItsOwnMp3) {
    const std::string dir = scratchDirectory("mp3");
    AudioData in;
    in.channels = 2;
    in.samples.resize(2 * 44100);
    for (size_t k = 0; k < in.samples.size(); ++k) in.samples[k] = 0.8f * std::sin(0.01f * static_cast<float>(k));
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const ToolRun made = runTool("render in.wav out.mp3 --thresh 0.3" + library(), dir);
    if (made.status != 0 && made.err.find("libsndfile cannot write") != std::string::npos)
        GTEST_SKIP() << "this libsndfile writes no MP3";
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("(measured before encoding"), std::string::npos) << made.out;
    const ToolRun back = runTool("render out.mp3 back.wav --thresh 5" + library(), dir);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    AudioData decoded;
    ASSERT_TRUE(readAudioFile(dir + "/back.wav", decoded));
    EXPECT_EQ(decoded.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_GE(decoded.frames(), 44100u);
}

}  // namespace
}  // namespace tool_test
