// Bad input: one clear line, a non-zero exit, and nothing half-written
// under the output's name.
#include <gtest/gtest.h>

#include <fstream>

#include "audio_fixture.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

struct BadCase {
    const char* what;
    const char* arguments;  // $D: the test's directory
    const char* message;    // part of the one error line
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.what; }

class RenderRefuses : public ::testing::TestWithParam<BadCase> {};

std::string expand(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir);
    return text;
}

TEST_P(RenderRefuses, WithOneLineAndNoOutput) {
    const BadCase& c = GetParam();
    const std::string dir = scratchDirectory("bad");
    AudioData mono;
    mono.samples.assign(4410, 0.5f);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", mono));
    AudioData stereo = mono;
    stereo.channels = 2;
    ASSERT_TRUE(writeAudioFile(dir + "/stereo.wav", stereo));
    AudioData otherRate = mono;
    otherRate.rate = 48000;
    ASSERT_TRUE(writeAudioFile(dir + "/48k.wav", otherRate));
    std::ofstream(dir + "/text.wav") << "not audio\n";
    std::ofstream(dir + "/old.wav") << "an earlier file\n";

    const ToolRun run = runTool(expand(c.arguments, dir) + " --lib " + VORLIX_LIBRARY_PATH);
    EXPECT_NE(run.status, 0) << c.what;
    ASSERT_EQ(run.errLines().size(), 1u) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(expand(c.message, dir)), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    for (const std::string& name : filesIn(dir))
        EXPECT_TRUE(name == "in.wav" || name == "stereo.wav" || name == "48k.wav" || name == "text.wav" || name == "old.wav")
            << c.what << " left " << name;
    std::ifstream old(dir + "/old.wav");
    std::string kept;
    std::getline(old, kept);
    EXPECT_EQ(kept, "an earlier file") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RenderRefuses,
    ::testing::Values(BadCase{"missing input", "render $D/missing.wav $D/out.wav", "cannot read $D/missing.wav"},
                      BadCase{"unreadable input", "render $D/text.wav $D/out.wav", "cannot read"},
                      BadCase{"block 0", "render $D/in.wav $D/out.wav --block 0", "--block"},
                      BadCase{"negative block", "render $D/in.wav $D/out.wav --block -4", "--block"},
                      BadCase{"block not a number", "render $D/in.wav $D/out.wav --block many", "--block"},
                      BadCase{"stereo threshold", "render $D/in.wav $D/out.wav --thresh-file $D/stereo.wav", "must be mono"},
                      BadCase{"other rate", "render $D/in.wav $D/out.wav --thresh-file $D/48k.wav", "48000 Hz"},
                      BadCase{"missing threshold file", "render $D/in.wav $D/out.wav --thresh-file $D/none.wav", "cannot read"},
                      BadCase{"unknown format", "render $D/in.wav $D/out.wav --format mp9", "unknown file type"},
                      BadCase{"old output kept", "render $D/missing.wav $D/old.wav", "cannot read"},
                      BadCase{"unwritable output", "render $D/in.wav $D/nodir/out.wav", "cannot write"}),
    [](const ::testing::TestParamInfo<BadCase>& param) {
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace tool_test
