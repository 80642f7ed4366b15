// The six parameters as a CLAP host sees them: their info, their texts
// both ways, each moving at its event's frame (the effect chain's samples
// at the same settings, bit for bit), Mix 0 % and Bypass giving the input
// delayed by the latency, and the same bits from every build.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "clap_test.h"

namespace clap_test {
namespace {

// Runs each test once per shape in kPlugins. A test's Plugin is local to its body and so is
// destroyed before `file`, a member of the fixture, unloads the code.
class ClapParameters : public ::testing::TestWithParam<PluginShape> {
protected:
    ClapFile file;
};
INSTANTIATE_TEST_SUITE_P(File, ClapParameters, ::testing::ValuesIn(kPlugins));

TEST_P(ClapParameters, DescribesEveryParameter) {
    struct Info {
        const char* name;
        double min, max, defaultValue;
        uint32_t flags;
    };
    const uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE;
    // In order of id, since the loop expects each id to equal its index. Threshold's minimum is
    // the float 0.01f widened to double, slightly below 0.01, and the comparison is exact.
    const Info infos[kParameterCount] = {
        {"Threshold", 0.01f, 10.0, 0.5, automatable},
        {"Drive", -24.0, 36.0, 0.0, automatable},
        {"Output", -36.0, 24.0, 0.0, automatable},
        {"Mix", 0.0, 100.0, 100.0, automatable},
        {"Quality", 0.0, 3.0, 0.0, automatable | CLAP_PARAM_IS_STEPPED},
        {"Bypass", 0.0, 1.0, 0.0, automatable | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS},
    };
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    ASSERT_EQ(plugin.params->count(plugin.plugin()), kParameterCount);
    for (uint32_t index = 0; index < kParameterCount; ++index) {
        const Info& want = infos[index];
        SCOPED_TRACE(want.name);
        clap_param_info_t info{};
        ASSERT_TRUE(plugin.params->get_info(plugin.plugin(), index, &info));
        EXPECT_EQ(info.id, index);
        EXPECT_STREQ(info.name, want.name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, want.min);
        EXPECT_EQ(info.max_value, want.max);
        EXPECT_EQ(info.default_value, want.defaultValue);
        EXPECT_EQ(info.flags, want.flags);
        // No value has been set yet, so a new plug-in has to start at the defaults it describes.
        EXPECT_EQ(plugin.value(index), want.defaultValue);
    }
}

TEST_P(ClapParameters, TextsOfEveryParameterBothWays) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    struct Shown {
        uint32_t id;
        double value;
        const char* text;
    };
    // Numbers show at most two decimals with no trailing zeros, so 0.125 reads 0.13. A value out
    // of range shows the limit, Drive 100 as 36 dB, and a Quality between steps the nearest one,
    // 2.4 as 4x.
    const Shown shown[] = {
        {kThreshold, 0.25, "0.25"}, {kDrive, 6.0, "6 dB"},     {kDrive, -3.5, "-3.5 dB"}, {kDrive, 100.0, "36 dB"},
        {kOutput, -36.0, "-36 dB"}, {kOutput, 0.125, "0.13 dB"}, {kMix, 33.333, "33.33 %"}, {kMix, 100.0, "100 %"},
        {kQuality, 0.0, "Exact"},   {kQuality, 1.0, "2x"},     {kQuality, 2.0, "4x"},     {kQuality, 3.0, "8x"},
        {kQuality, 2.4, "4x"},      {kBypass, 0.0, "Off"},     {kBypass, 1.0, "On"},
    };
    for (const Shown& c : shown) {
        char text[64] = "unset";
        ASSERT_TRUE(plugin.params->value_to_text(plugin.plugin(), c.id, c.value, text, sizeof text)) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    // The text has seven characters and its terminator, eight bytes for a buffer of six, so the
    // call has to fail.
    char small[6];
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin(), kDrive, -3.5, small, sizeof small));  // "-3.5 dB" would be cut

    struct Typed {
        uint32_t id;
        const char* text;
        bool accepted;
        double value;
    };
    // The unit may be left out, and case and surrounding spaces do not matter, but a wrong unit or
    // a missing number is refused. Numbers out of range are clamped, 99 dB to 36. Quality and
    // Bypass take their names alone, so "2" is no Quality.
    const Typed typed[] = {
        {kDrive, "6 dB", true, 6.0},      {kDrive, "6", true, 6.0},        {kDrive, "-3.5db", true, -3.5},
        {kDrive, "99 dB", true, 36.0},    {kDrive, "6 %", false, 0.0},     {kDrive, "dB", false, 0.0},
        {kOutput, "-12 dB", true, -12.0}, {kMix, "50 %", true, 50.0},      {kMix, "50%", true, 50.0},
        {kMix, "33.3", true, 33.3f},      {kMix, "150", true, 100.0},      {kQuality, "Exact", true, 0.0},
        {kQuality, "4x", true, 2.0},      {kQuality, " 8X ", true, 3.0},   {kQuality, "16x", false, 0.0},
        {kQuality, "2", false, 0.0},      {kBypass, "On", true, 1.0},      {kBypass, "off", true, 0.0},
        {kBypass, "1", false, 0.0},       {kNoParameter, "1", false, 0.0},
    };
    for (const Typed& c : typed) {
        // A marker no parameter can hold: a refused text must leave it untouched.
        double value = -1234.0;
        EXPECT_EQ(plugin.params->text_to_value(plugin.plugin(), c.id, c.text, &value), c.accepted)
            << c.id << " '" << c.text << "'";
        EXPECT_EQ(value, c.accepted ? c.value : -1234.0) << c.id << " '" << c.text << "'";
    }
    // Every text shown reads back to the value shown.
    for (const Shown& c : shown) {
        double value = 0.0;
        ASSERT_TRUE(plugin.params->text_to_value(plugin.plugin(), c.id, c.text, &value)) << c.text;
        char again[64];
        ASSERT_TRUE(plugin.params->value_to_text(plugin.plugin(), c.id, value, again, sizeof again));
        // Compares texts, as the value may have been rounded or clamped: 0.125 shows as 0.13,
        // which reads back as 0.13 and shows the same again.
        EXPECT_STREQ(again, c.text);
    }
}

// The plug-in gets the moves as events in blocks, the reference chain the same moves as settings
// by frame. An event applied at the start of its block instead of at its frame would show as a
// difference.
TEST_P(ClapParameters, EachParameterMovesAtItsFrameAsTheChainMovesIt) {
    const PluginShape shape = GetParam();
    const Signals input = program(shape.channels, kMoveFrames);
    for (const MoveCase& c : moveCases()) {
        SCOPED_TRACE(c.name);
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        // Set before activation, so the start values are in place from the first frame rather than
        // moving during it.
        setByFlush(plugin, c.start);
        ASSERT_TRUE(plugin.activate());
        const Signals got = runThrough(plugin, input, c.moves, kMoveBlock);
        const Signals want = chainOutput(input, c.start, settingsOf(c.moves));
        for (size_t ch = 0; ch < got.size(); ++ch) EXPECT_EQ(firstDifference(got[ch], want[ch]), -1) << "channel " << ch;
        const Values after = valuesAfter(c);
        // The values the host reads back after the run must be those the moves left, not only the
        // sound.
        for (uint32_t id = 0; id < kParameterCount; ++id) EXPECT_EQ(plugin.value(id), static_cast<double>(after.get(id)));
    }
}

// Blocks of any length and a program moving every parameter through every
// Quality: the same bits from every build (the checksum is the native
// build's; the Windows builds under Wine must give it too), and the chain's.
TEST(ClapSameBits, AProgramMovingEveryParameterGivesTheChecksumOfEveryBuild) {
    ClapFile file;
    // Nothing is set by flush, so the plug-in runs from its own defaults, which have to match the
    // `Values{}` the chain starts from below.
    Plugin plugin(file, kPlugins[1]);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    std::vector<Move> moves;
    // runThrough goes through the moves once, so the script has to be in order of frame.
    for (const Setting& s : checksumScript()) moves.push_back(move(s.frame, s.id, s.value));
    const Signals input = checksumProgram();
    // With 333 frames to a block, a move at frame 700 falls in the third block, which starts at
    // 666, at offset 34.
    const Signals got = runThrough(plugin, input, moves, 333);
    const uint64_t checksum = checksumOf(got);
    // An EXPECT, so the chain is still compared after a mismatch: that tells a plug-in that
    // strayed from the chain, with the frame, from a chain that changed too.
    EXPECT_EQ(checksum, kChecksumOfTheProgram) << "0x" << std::hex << checksum;
    const Signals want = chainOutput(input, Values{}, checksumScript());
    for (size_t ch = 0; ch < got.size(); ++ch) EXPECT_EQ(firstDifference(got[ch], want[ch]), -1) << "channel " << ch;
}

}  // namespace
}  // namespace clap_test
