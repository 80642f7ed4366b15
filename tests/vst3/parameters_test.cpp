// The six parameters as a VST3 host sees them: their info, positions and
// texts both ways, the controller's values, each parameter moving at its
// point's offset (the effect chain's samples at the same settings, bit for
// bit), and the same bits from every build.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vst3_test.h"

namespace vst3_test {
namespace {

// Checks the plug-in's parameters from both sides a host uses: calls on the controller, and points
// carried by audio blocks. A plain value becomes a position through positionOf, enters by one of
// those routes, and is read back as a value, a text, the saved state or samples. Tests that
// process audio must activate the instance first; they compare its output with chainOutput, where
// -1 from firstDifference means no sample differs. Titles and texts arrive as 16-bit units and are
// narrowed one by one, up to a zero or 128 units, which suits ASCII texts only.
std::string ascii(const int16_t* text) {
    std::string out;
    for (size_t k = 0; k < 128 && text[k] != 0; ++k) out += static_cast<char>(text[k]);
    return out;
}

// GoogleTest builds a new fixture for each test and each class shape, so no test sees values
// another one set.
class Vst3Parameters : public ::testing::TestWithParam<ClassShape> {
protected:
    // Outlives the Plugin objects made from it, since those are locals of the test bodies.
    Vst3File file;
};
INSTANTIATE_TEST_SUITE_P(Bundle, Vst3Parameters, ::testing::ValuesIn(kClasses));

TEST_P(Vst3Parameters, DescribesEveryParameter) {
    struct Info {
        const char* title;
        const char* shortTitle;
        const char* units;
        // VST3 counts steps, not states: 0 is continuous, and Quality's 3 means four choices.
        int32_t steps;
        double defaultPosition;
        // Compared for equality, so a flag too many fails just as a missing one does.
        int32_t flags;
    };
    const int32_t automatable = V3_PARAM_CAN_AUTOMATE;
    // Listed in parameter order, as the loop below pairs row and index. The default positions
    // follow from the ranges: Drive's 0 dB in -24 to 36 is 24 / 60 = 0.4, and Output's 0 dB in -36
    // to 24 is 36 / 60 = 0.6.
    const Info infos[kParameterCount] = {
        {"Threshold", "Thresh", "", 0, positionOf(0.5), automatable},
        {"Drive", "Drive", "dB", 0, 0.4, automatable},
        {"Output", "Output", "dB", 0, 0.6, automatable},
        {"Mix", "Mix", "%", 0, 1.0, automatable},
        {"Quality", "Quality", "", 3, 0.0, automatable | V3_PARAM_IS_LIST},
        {"Bypass", "Bypass", "", 1, 0.0, automatable | V3_PARAM_IS_BYPASS},
    };
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    ASSERT_EQ(plugin.e()->get_parameter_count(plugin.controller), static_cast<int32_t>(kParameterCount));
    for (uint32_t index = 0; index < kParameterCount; ++index) {
        const Info& want = infos[index];
        SCOPED_TRACE(want.title);
        v3_param_info info{};
        ASSERT_EQ(plugin.e()->get_parameter_info(plugin.controller, static_cast<int32_t>(index), &info), kOk);
        // The id has to equal the index: the other tests walk ids from 0 to kParameterCount - 1
        // and rely on it.
        EXPECT_EQ(info.param_id, index);
        EXPECT_EQ(ascii(info.title), want.title);
        EXPECT_EQ(ascii(info.short_title), want.shortTitle);
        EXPECT_EQ(ascii(info.units), want.units);
        EXPECT_EQ(info.step_count, want.steps);
        EXPECT_NEAR(info.default_normalised_value, want.defaultPosition, 1e-12);
        EXPECT_EQ(info.unit_id, 0);
        EXPECT_EQ(info.flags, want.flags);
        // Exact, unlike the tolerance above: a new controller must stand at the very default it
        // advertises, not at one computed another way.
        EXPECT_EQ(plugin.e()->get_parameter_normalised(plugin.controller, index), info.default_normalised_value);
    }
    v3_param_info info{};
    // The nearest indices outside the range on either side, -1 and the count itself, must be
    // refused.
    EXPECT_NE(plugin.e()->get_parameter_info(plugin.controller, -1, &info), kOk);
    EXPECT_NE(plugin.e()->get_parameter_info(plugin.controller, static_cast<int32_t>(kParameterCount), &info), kOk);
}

// Positions to values and back: linear over each range, the stepped ones'
// steps at k / n (and a position p at step floor(p (n + 1))), the values a
// host shows coming back exactly from double and from float positions.
TEST_P(Vst3Parameters, PositionsMapToEveryParametersValuesAndBack) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    auto plain = [&](v3_param_id id, double position) {
        return plugin.e()->normalised_parameter_to_plain(plugin.controller, id, position);
    };
    auto position = [&](v3_param_id id, double value) {
        return plugin.e()->plain_parameter_to_normalised(plugin.controller, id, value);
    };
    // The table of shown values further down reuses this type and leaves position at 0, unread.
    struct Case {
        v3_param_id id;
        double position;
        double value;
    };
    // As a position, NaN must give the parameter's default: 0 dB for Drive, 100 % for Mix, Exact
    // for Quality.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Drive at 0.5 is -24 + 0.5 * 60 = 6. Quality has n = 3, so 0.2499 gives floor(0.9996) = 0 and
    // 0.25 gives floor(1.0) = 1: the pairs around a boundary pin down where a step begins.
    // Positions below 0 clamp to the lowest value.
    const Case cases[] = {
        {kDrive, 0.0, -24.0},     {kDrive, 1.0, 36.0},      {kDrive, 0.4, 0.0},      {kDrive, 0.5, 6.0},
        {kDrive, -1.0, -24.0},    {kDrive, nan, 0.0},       {kOutput, 0.0, -36.0},   {kOutput, 0.6, 0.0},
        {kOutput, 1.0, 24.0},     {kMix, 0.0, 0.0},         {kMix, 0.5, 50.0},       {kMix, 1.0, 100.0},
        {kMix, nan, 100.0},       {kQuality, 0.0, 0.0},     {kQuality, 0.2499, 0.0}, {kQuality, 0.25, 1.0},
        {kQuality, 1.0 / 3, 1.0}, {kQuality, 0.5, 2.0},     {kQuality, 2.0 / 3, 2.0}, {kQuality, 0.75, 3.0},
        {kQuality, 1.0, 3.0},     {kQuality, nan, 0.0},     {kBypass, 0.0, 0.0},     {kBypass, 0.4999, 0.0},
        {kBypass, 0.5, 1.0},      {kBypass, 1.0, 1.0},      {kThreshold, 0.5, 0.31623f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain(c.id, c.position), c.value) << c.id << " at " << c.position;
    }
    // Each step's own position, and back.
    for (uint32_t step = 0; step <= 3; ++step) {
        EXPECT_DOUBLE_EQ(position(kQuality, step), step / 3.0);
        // The step's position k / 3 must lie inside its own band of width 1 / 4; for step 1,
        // floor(4 / 3) is 1 again.
        EXPECT_EQ(plain(kQuality, position(kQuality, step)), step);
    }
    EXPECT_EQ(position(kBypass, 1.0), 1.0);
    // Values outside the range clamp to its ends, here 100 dB to the top and -3 % to the bottom.
    EXPECT_EQ(position(kDrive, 100.0), 1.0);
    EXPECT_EQ(position(kMix, -3.0), 0.0);
    // Values of up to four decimals survive a trip through a position,
    // also one a host kept in single precision.
    const Case shown[] = {{kDrive, 0, 6.0},       {kDrive, 0, -3.5},  {kDrive, 0, 12.25}, {kDrive, 0, 35.9999},
                          {kOutput, 0, -0.0001}, {kOutput, 0, 7.3}, {kMix, 0, 33.3},    {kMix, 0, 0.01}};
    for (const Case& c : shown) {
        // The position of the value as the plug-in holds it, a float.
        const double want = static_cast<double>(static_cast<float>(c.value));
        const double at = position(c.id, c.value);
        EXPECT_NEAR(at, positionOf(c.id, want), 1e-12) << c.value;
        EXPECT_EQ(plain(c.id, at), want) << c.value;
        // Rounding a position near 1 to single precision moves it by up to about 3e-8, which over
        // 60 dB is 1.8e-6 dB. That is far below the 0.0001 between four-decimal values, but enough
        // to change the float of one as small as -0.0001, so the conversion back has to settle on
        // the decimal value.
        EXPECT_EQ(plain(c.id, static_cast<double>(static_cast<float>(at))), want) << c.value;
    }
}

TEST_P(Vst3Parameters, TextsOfEveryParameterBothWays) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    struct Shown {
        v3_param_id id;
        double value;
        const char* text;
    };
    // Numbers come without their unit and without trailing zeros, while the stepped parameters
    // show names.
    const Shown shown[] = {
        {kThreshold, 0.25, "0.25"}, {kDrive, 6.0, "6"},      {kDrive, -3.5, "-3.5"}, {kOutput, -36.0, "-36"},
        {kMix, 33.3, "33.3"},       {kMix, 100.0, "100"},    {kQuality, 0.0, "Exact"}, {kQuality, 1.0, "2x"},
        {kQuality, 2.0, "4x"},      {kQuality, 3.0, "8x"},   {kBypass, 0.0, "Off"},  {kBypass, 1.0, "On"},
    };
    for (const Shown& c : shown) {
        v3_str_128 text = {};
        ASSERT_EQ(plugin.e()->get_parameter_string_for_value(plugin.controller, c.id, positionOf(c.id, c.value), text),
                  kOk)
            << c.text;
        EXPECT_EQ(ascii(text), c.text);
        // And typed back.
        int16_t typed[128] = {};
        // The array starts zeroed, so the text copied into it is already terminated.
        for (size_t k = 0; c.text[k] != '\0'; ++k) typed[k] = static_cast<int16_t>(c.text[k]);
        // Starts outside 0 to 1, so a call that reports success without writing a position does
        // not leave a plausible one: for Drive, -1 reads back as -24.
        double at = -1.0;
        ASSERT_EQ(plugin.e()->get_parameter_value_for_string(plugin.controller, c.id, typed, &at), kOk) << c.text;
        EXPECT_EQ(plugin.e()->normalised_parameter_to_plain(plugin.controller, c.id, at),
                  static_cast<double>(static_cast<float>(c.value)))
            << c.text;
    }
    struct Typed {
        v3_param_id id;
        const char* text;
        bool accepted;
        double value;
    };
    // A unit after the number is accepted, a number beyond the range clamps (99 to 36), and letter
    // case does not matter. A step is known by its name only: "3" is refused for Quality although
    // 3 is one of its values.
    const Typed typed[] = {
        {kDrive, "6 dB", true, 6.0},  {kDrive, "99", true, 36.0},  {kMix, "50%", true, 50.0},  {kQuality, "8X", true, 3.0},
        {kQuality, "3", false, 0.0},  {kBypass, "on", true, 1.0},   {kBypass, "yes", false, 0.0}, {kDrive, "x", false, 0.0},
    };
    for (const Typed& c : typed) {
        int16_t text[128] = {};
        for (size_t k = 0; c.text[k] != '\0'; ++k) text[k] = static_cast<int16_t>(c.text[k]);
        double at = -1.0;
        const bool accepted = plugin.e()->get_parameter_value_for_string(plugin.controller, c.id, text, &at) == kOk;
        EXPECT_EQ(accepted, c.accepted) << c.text;
        // For a refused text the table's value is only a filler, so the position is not looked at.
        if (accepted) {
            EXPECT_EQ(plugin.e()->normalised_parameter_to_plain(plugin.controller, c.id, at), c.value) << c.text;
        }
    }
}

// The controller's values are the host's, each apart from the processor
// and from the others; a set value is the state's at once.
TEST_P(Vst3Parameters, TheControllerKeepsEveryParametersValue) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    // Each value differs from its parameter's default, so a set call that did nothing would show.
    const Values values = {2.0f, 6.0f, -12.0f, 25.0f, 1.0f, 1.0f};
    // All are set before any is read; checking inside this loop would miss a later call
    // overwriting an earlier parameter.
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, id, positionOf(id, values.get(id))), kOk);
    }
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        EXPECT_NEAR(plugin.e()->get_parameter_normalised(plugin.controller, id), positionOf(id, values.get(id)), 1e-12);
        // The state must hold the exact plain value, though the controller was given only a
        // position. No block has run, so it cannot have come by way of processing.
        EXPECT_EQ(plugin.saved(id), values.get(id)) << id;
    }
}

TEST_P(Vst3Parameters, EachParameterMovesAtItsOffsetAsTheChainMovesIt) {
    const ClassShape shape = GetParam();
    const Signals input = program(shape.channels, kMoveFrames);
    for (const MoveCase& c : moveCases()) {
        SCOPED_TRACE(c.name);
        // A new instance for each case, so neither settings nor filter history carry over from the
        // last one.
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate());
        // The expected signal starts from c.start, so the plug-in has to stand at those values
        // before the first frame of input.
        setByPoints(plugin, c.start);
        const Signals got = runThrough(plugin, input, c.moves, kMoveBlock);
        const Signals want = chainOutput(input, c.start, settingsOf(c.moves));
        for (size_t ch = 0; ch < got.size(); ++ch) EXPECT_EQ(firstDifference(got[ch], want[ch]), -1) << "channel " << ch;
        const Values after = valuesAfter(c);
        // The moves came only through blocks, with no call to the controller, yet the saved state
        // must end at their last values.
        for (uint32_t id = 0; id < kParameterCount; ++id) EXPECT_EQ(plugin.saved(id), after.get(id)) << id;
    }
}

// Points of several parameters in one block, each queue in its own order
// and the queues in any: each lands at its offset.
TEST_P(Vst3Parameters, QueuesOfSeveralParametersLandInTheOrderOfTheirOffsets) {
    const ClassShape shape = GetParam();
    const Signals input = program(shape.channels, 1024);
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    ParameterChanges changes;
    // The latest point is added first and Drive's two points surround Quality's, so handling one
    // queue after another would apply changes out of time. Merged, the frames are 5, 10, 300, 600,
    // 600 and 900, as in the expected list below.
    changes.add(900, positionOf(kMix, 40.0), kMix);
    changes.add(10, positionOf(kDrive, 6.0), kDrive);
    changes.add(600, positionOf(kDrive, -6.0), kDrive);
    changes.add(300, positionOf(kQuality, 1.0), kQuality);
    changes.add(5, positionOf(0.3), kThreshold);
    changes.add(600, positionOf(2.0), kThreshold);
    // An id the plug-in does not have: the block must still succeed, and the expected list has no
    // entry for frame 20.
    changes.add(20, positionOf(kNoParameter, 0.5), kNoParameter);
    Signals output(input.size(), std::vector<float>(1024));
    // With one channel, back() is channel 0 again, so both entries point at the same samples. The
    // input is read once more below for the expected signal.
    float* in[2] = {const_cast<float*>(input[0].data()), const_cast<float*>(input.back().data())};
    float* out[2] = {output[0].data(), output.back().data()};
    // The whole signal goes in one block, so each offset is also the frame number chainOutput
    // uses.
    ASSERT_EQ(plugin.process(in, out, 1024, &changes), kOk);
    const Signals want = chainOutput(input, Values{},
                                     {{5, kThreshold, 0.3f}, {10, kDrive, 6.0f}, {300, kQuality, 1.0f},
                                      {600, kDrive, -6.0f}, {600, kThreshold, 2.0f}, {900, kMix, 40.0f}});
    for (size_t ch = 0; ch < input.size(); ++ch) EXPECT_EQ(firstDifference(output[ch], want[ch]), -1) << "channel " << ch;
}

// The program that moves every parameter through every Quality: the CLAP
// plug-in's checksum, on every build.
TEST(Vst3SameBits, AProgramMovingEveryParameterGivesTheChecksumOfEveryBuild) {
    Vst3File file;
    // One class is enough, as the expected checksum is a single figure for one program.
    Plugin plugin(file, kClasses[1]);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    std::vector<Move> moves;
    // The script holds plain values at absolute frames, the same form the chain takes; move turns
    // each into what runThrough plays.
    for (const Setting& s : checksumScript()) moves.push_back(move(s.frame, s.id, s.value));
    // Blocks of 333 frames cut the program at places unrelated to the script, and the checksum
    // must not depend on where they fall.
    const Signals got = runThrough(plugin, checksumProgram(), moves, 333);
    const uint64_t checksum = checksumOf(got);
    EXPECT_EQ(checksum, kChecksumOfTheProgram) << "0x" << std::hex << checksum;
}

}  // namespace
}  // namespace vst3_test
