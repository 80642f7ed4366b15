// Bad input: a clear message, the right exit status (2 and the usage for a
// mistake on the command line, 1 and one line for work that could not be
// done), and nothing half-written under the output's name, nor a file
// named "-".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "audio_fixture.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

// One command line that must fail. The status also picks the checks: 2 goes through isUsageError,
// while another value wants exactly one line of standard error and nothing on standard output.
struct BadCase {
    const char* what;
    const char* arguments;  // $D: the test's directory
    int status;
    // Passed through expand() like the arguments, so a message may name a path under $D.
    const char* message;  // part of the first error line
};

// GoogleTest prints a parameter through this operator, so a failing case shows its description
// instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.what; }

class RenderRefuses : public ::testing::TestWithParam<BadCase> {};

// Takes the text by value, so the table's literals stay as they are. With dir "/tmp/bad", "render
// $D/in.wav $D/out.wav" becomes "render /tmp/bad/in.wav /tmp/bad/out.wav" after two replacements.
std::string expand(std::string text, const std::string& dir) {
    // The search starts again from the front after each replacement and ends when no "$D" is left,
    // so dir must not contain "$D" itself.
    for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir);
    return text;
}

// Each case lays out the same set of files, runs the tool once, checks how it failed, and then
// checks that the directory holds nothing new and that old.wav kept its text.
TEST_P(RenderRefuses, WithAClearMessageAndNoOutput) {
    const BadCase& c = GetParam();
    const std::string dir = scratchDirectory("bad");
    AudioData mono;
    mono.samples.assign(4410, 0.5f);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", mono));
    AudioData stereo = mono;
    // The same 4410 samples now count as 2205 interleaved pairs; the number has to stay even for
    // whole frames.
    stereo.channels = 2;
    ASSERT_TRUE(writeAudioFile(dir + "/stereo.wav", stereo));
    AudioData otherRate = mono;
    // Only the rate differs from in.wav, so a refusal of this file as a threshold can only be
    // about the rate.
    otherRate.rate = 48000;
    ASSERT_TRUE(writeAudioFile(dir + "/48k.wav", otherRate));
    // The name promises audio and the content is none, so the refusal has to come from reading the
    // file. These temporary streams close at the end of their statements, which puts the text on
    // disk before the tool starts.
    std::ofstream(dir + "/text.wav") << "not audio\n";
    std::ofstream(dir + "/old.wav") << "an earlier file\n";
    // Opening the stream is what creates the file; writing "" adds nothing, so its length is 0.
    std::ofstream(dir + "/empty.wav") << "";
    ASSERT_EQ(mkdir((dir + "/folder.wav").c_str(), 0755), 0);

    // The library option comes last, after the case's own arguments. That is why the empty quality
    // is written "--quality=": without the equals sign, "--lib" would stand where the value
    // belongs.
    const ToolRun run = runTool(expand(c.arguments, dir) + " --lib " + VORLIX_LIBRARY_PATH, dir);
    if (c.status == 2) {
        EXPECT_TRUE(isUsageError(run, expand(c.message, dir), "render")) << c.what;
    } else {
        EXPECT_EQ(run.status, c.status) << c.what;
        // Stops the case here if there are more or fewer lines, so the search below is known to
        // look at a single line.
        ASSERT_EQ(run.errLines().size(), 1u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(expand(c.message, dir)), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Runs for both kinds of failure. A name outside the files made above fails the case, be it
    // out.wav, a hidden part file or a file called "-".
    for (const std::string& name : filesIn(dir))
        EXPECT_TRUE(name == "in.wav" || name == "stereo.wav" || name == "48k.wav" || name == "text.wav" || name == "old.wav" ||
                    name == "empty.wav" || name == "folder.wav")
            << c.what << " left " << name;
    // Checked in every case, though only "old output kept" names old.wav as OUT. If the file were
    // gone, getline would leave the string empty and the comparison would fail.
    std::ifstream old(dir + "/old.wav");
    std::string kept;
    std::getline(old, kept);
    EXPECT_EQ(kept, "an earlier file") << c.what;
}

// Number cases sit beyond one limit at a time: 1e39 fits a double but not a float, and 1e400 fits
// neither. A rate of 1e38 fits a float, but times 8 it is 8e38, past the largest at about 3.4e38.
// At the small end 1e-50 would round to 0 as a float, so it is refused, not taken as 0.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RenderRefuses,
    ::testing::Values(
        BadCase{"missing input", "render $D/missing.wav $D/out.wav", 1, "cannot read $D/missing.wav"},
        BadCase{"unreadable input", "render $D/text.wav $D/out.wav", 1, "cannot read"},
        BadCase{"directory as input", "render $D/folder.wav $D/out.wav", 1, "cannot read $D/folder.wav: it is a directory"},
        BadCase{"empty input", "render $D/empty.wav $D/out.wav", 1, "cannot read $D/empty.wav: the file is empty"},
        BadCase{"empty threshold file", "render $D/in.wav $D/out.wav --thresh-file $D/empty.wav", 1,
                "cannot read $D/empty.wav: the file is empty"},
        BadCase{"stereo threshold", "render $D/in.wav $D/out.wav --thresh-file $D/stereo.wav", 1, "must be mono"},
        BadCase{"other rate", "render $D/in.wav $D/out.wav --thresh-file $D/48k.wav", 1, "48000 Hz"},
        BadCase{"missing threshold file", "render $D/in.wav $D/out.wav --thresh-file $D/none.wav", 1, "cannot read"},
        BadCase{"old output kept", "render $D/missing.wav $D/old.wav", 1, "cannot read"},
        BadCase{"unwritable output", "render $D/in.wav $D/nodir/out.wav", 1, "cannot write"},
        BadCase{"no output", "render $D/in.wav", 2, "render wants IN and OUT"},
        BadCase{"block 0", "render $D/in.wav $D/out.wav --block 0", 2, "--block wants a whole number from 1 to 16777216"},
        BadCase{"negative block", "render $D/in.wav $D/out.wav --block -4", 2, "not \"-4\""},
        BadCase{"block not a number", "render $D/in.wav $D/out.wav --block many", 2, "--block"},
        BadCase{"block past 64 bits", "render $D/in.wav $D/out.wav --block 99999999999999999999", 2, "--block"},
        BadCase{"seed past 32 bits", "render $D/in.wav $D/out.wav --random-blocks 99999999999", 2,
                "--random-blocks wants a whole number from 0 to 4294967295, not \"99999999999\""},
        BadCase{"negative seed", "render $D/in.wav $D/out.wav --random-blocks -1", 2, "--random-blocks"},
        BadCase{"threshold past float", "render $D/in.wav $D/out.wav --thresh 1e39", 2, "--thresh must fit a 32-bit float"},
        BadCase{"threshold past double", "render $D/in.wav $D/out.wav --thresh 1e400", 2,
                "--thresh wants a finite number, not \"1e400\""},
        BadCase{"threshold nan", "render $D/in.wav $D/out.wav --thresh nan", 2, "finite"},
        BadCase{"threshold below float", "render $D/in.wav $D/out.wav --thresh 1e-50", 2,
                "--thresh must fit a 32-bit float (from 1.4e-45 to 3.4e38 either way, or 0), not \"1e-50\""},
        BadCase{"threshold below double", "render $D/in.wav $D/out.wav --thresh -1e-400", 2, "--thresh must fit a 64-bit float"},
        BadCase{"hexadecimal threshold", "render $D/in.wav $D/out.wav --thresh 0x10", 2,
                "--thresh wants a decimal number, not \"0x10\""},
        BadCase{"hexadecimal float threshold", "render $D/in.wav $D/out.wav --thresh 0x1p-2", 2, "wants a decimal number"},
        BadCase{"rate below float", "render $D/in.wav $D/out.wav --rate 1e-46", 2, "--rate must fit a 32-bit float"},
        BadCase{"rate past float", "render $D/in.wav $D/out.wav --rate 1e40", 2, "--rate must fit"},
        BadCase{"rate past float at the quality's factor", "render $D/in.wav $D/out.wav --rate 1e38 --quality 8x", 2,
                "--rate 1e38 times 8 (the quality's factor) is past the largest 32-bit float"},
        BadCase{"rate zero", "render $D/in.wav $D/out.wav --rate 0", 2, "--rate must be a positive number"},
        BadCase{"quality not one of the choices", "render $D/in.wav $D/out.wav --quality 3x", 2,
                "--quality wants exact, 2x, 4x or 8x, not \"3x\""},
        BadCase{"quality as a factor", "render $D/in.wav $D/out.wav --quality 4", 2, "--quality wants"},
        BadCase{"quality empty", "render $D/in.wav $D/out.wav --quality=", 2, "--quality wants"},
        BadCase{"drive above its range", "render $D/in.wav $D/out.wav --drive 36.01", 2,
                "--drive wants a number from -24 to 36 dB, not \"36.01\""},
        BadCase{"drive below its range", "render $D/in.wav $D/out.wav --drive -25", 2, "--drive wants a number from -24"},
        BadCase{"drive nan", "render $D/in.wav $D/out.wav --drive nan", 2, "--drive wants a finite number"},
        BadCase{"drive not a number", "render $D/in.wav $D/out.wav --drive loud", 2,
                "--drive wants a decimal number, not \"loud\""},
        BadCase{"output above its range", "render $D/in.wav $D/out.wav --output 25", 2,
                "--output wants a number from -36 to 24 dB, not \"25\""},
        BadCase{"output below its range", "render $D/in.wav $D/out.wav --output -1e9", 2, "--output wants a number from"},
        BadCase{"mix above its range", "render $D/in.wav $D/out.wav --mix 100.5", 2,
                "--mix wants a number from 0 to 100 %, not \"100.5\""},
        BadCase{"mix below its range", "render $D/in.wav $D/out.wav --mix -1", 2, "--mix wants a number from 0 to 100"},
        BadCase{"mix infinite", "render $D/in.wav $D/out.wav --mix inf", 2, "--mix wants a finite number"},
        BadCase{"unknown option", "render $D/in.wav $D/out.wav --treshold 0.5", 2, "unknown option --treshold"},
        BadCase{"unknown format", "render $D/in.wav $D/out.wav --format mp9", 2, "unknown file type \"mp9\""},
        BadCase{"unknown sample type", "render $D/in.wav $D/out.wav --format wav:pcm99", 2, "unknown sample type"},
        BadCase{"unwritable combination", "render $D/in.wav $D/out.ogg --format ogg:pcm16", 2, "libsndfile cannot write"},
        BadCase{"unknown extension", "render $D/in.wav $D/out.xyz", 2,
                "cannot tell the file type of $D/out.xyz from the extension \".xyz\"; give --format or one of: wav, "},
        BadCase{"no extension", "render $D/in.wav $D/out", 2, "from no extension"},
        BadCase{"standard output needs a streaming type", "render $D/in.wav -", 2,
                "WAV (Microsoft) cannot be written to standard output"},
        BadCase{"nor does a seeking type named", "render $D/in.wav - --format caf", 2,
                "CAF (Apple Core Audio File) cannot be written to standard output"}),
    [](const ::testing::TestParamInfo<BadCase>& param) {
        // GoogleTest accepts only letters, digits and underscores here, and each name once per
        // suite: "block 0" becomes "block_0". Descriptions that differ only in punctuation or
        // spaces would therefore collide.
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace tool_test
