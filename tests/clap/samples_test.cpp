// What a CLAP host sees of vorlix.clap, and the samples it gets: the
// module's own, bit for bit, with threshold changes landing on their frame,
// in place and with 0 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "clap_test.h"

namespace clap_test {
namespace {

// Runs the built plug-in file as a host would and compares its output, exactly, with what
// moduleOutput computes directly from the same input. A test makes a Plugin from a ClapFile,
// activates it where it needs audio, fills Buffers and an EventList, processes a block and looks
// for the first differing sample, -1 meaning there is none. Threshold changes reach the plug-in as
// timed events and stay in force for later blocks, so tests that expect the default of 0.5 start
// from a new Plugin. The remaining checks cover what the factory, ports and parameters report, and
// blocks that must be refused or leave the buffers alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ClapFactory, ListsTheMonoAndTheStereoPluginUnderTheirFixedIds) {
    ClapFile file;
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(clap_version_is_compatible(file.entry->clap_version));
    EXPECT_EQ(file.entry->get_factory("clap.no-such-factory"), nullptr);
    ASSERT_EQ(file.factory->get_plugin_count(file.factory), 2u);
    // Indices run from 0 to count - 1, so with two plug-ins index 2 is the first one out of range
    // and must give null.
    EXPECT_EQ(file.factory->get_plugin_descriptor(file.factory, 2), nullptr);
    const char* names[] = {"qz:Vorlix", "qz:Vorlix Stereo"};
    for (uint32_t k = 0; k < 2; ++k) {
        const clap_plugin_descriptor_t* d = file.factory->get_plugin_descriptor(file.factory, k);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->id, kPlugins[k].id);
        EXPECT_STREQ(d->name, names[k]);
        EXPECT_STREQ(d->vendor, "The Vorlix authors");
        EXPECT_STREQ(d->version, VORLIX_VERSION);
        ASSERT_NE(d->features, nullptr);
        EXPECT_STREQ(d->features[0], CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
    }
    // Everything but the version is zero, so this host offers no callbacks. That is enough here,
    // since both calls below must be refused: one for an unknown id, the other for a null host
    // with an id that is otherwise valid.
    clap_host_t host{};
    host.clap_version = CLAP_VERSION_INIT;
    EXPECT_EQ(file.factory->create_plugin(file.factory, &host, "example.vorlix.other"), nullptr);
    EXPECT_EQ(file.factory->create_plugin(file.factory, nullptr, kPlugins[0].id), nullptr);
}

// GoogleTest builds a new fixture for every test, so no test shares a ClapFile with another.
// Plugins are locals of the test body and are therefore destroyed before the file they came from;
// keep that order, since their code lives in that file.
class ClapPlugin : public ::testing::TestWithParam<PluginShape> {
protected:
    ClapFile file;
};
INSTANTIATE_TEST_SUITE_P(File, ClapPlugin, ::testing::ValuesIn(kPlugins));

TEST_P(ClapPlugin, DescribesItsPortsAndTheThresholdParameter) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(plugin.audioPorts, nullptr);
    for (bool input : {true, false}) {
        ASSERT_EQ(plugin.audioPorts->count(plugin.plugin(), input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(plugin.audioPorts->get(plugin.plugin(), 0, input, &info));
        EXPECT_EQ(info.channel_count, static_cast<uint32_t>(GetParam().channels));
        EXPECT_STREQ(info.port_type, GetParam().channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO);
        EXPECT_TRUE(info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        // There is one port in each direction, so index 1 is already past the end.
        EXPECT_FALSE(plugin.audioPorts->get(plugin.plugin(), 1, input, &info));
    }
    ASSERT_NE(plugin.params, nullptr);
    ASSERT_EQ(plugin.params->count(plugin.plugin()), kParameterCount);
    clap_param_info_t info{};
    ASSERT_TRUE(plugin.params->get_info(plugin.plugin(), 0, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Threshold");
    // The plug-in holds the limit as a float, and 0.01f widened to double is not the double 0.01;
    // comparing with plain 0.01 would fail. 10.0 and 0.5 are exact in both types and need no cast.
    EXPECT_EQ(info.min_value, static_cast<double>(0.01f));
    EXPECT_EQ(info.max_value, 10.0);
    EXPECT_EQ(info.default_value, 0.5);
    EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
    // get_info takes an index, not an id, so kNoParameter stands here for an index out of range;
    // in get_value below it is an unknown id.
    EXPECT_FALSE(plugin.params->get_info(plugin.plugin(), kNoParameter, &info));
    EXPECT_EQ(plugin.threshold(), 0.5);
    double value = 0.0;
    EXPECT_FALSE(plugin.params->get_value(plugin.plugin(), kNoParameter, &value));
    EXPECT_EQ(plugin.plugin()->get_extension(plugin.plugin(), "clap.no-such-extension"), nullptr);
}

TEST_P(ClapPlugin, ThresholdTextsRoundTripAndRefuseWhatIsNoNumber) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    struct Case {
        const char* text;
        bool accepted;
        double value;
    };
    // Numbers outside the range are accepted and held to it: "100" and "inf" give 10, "0" gives
    // 0.01f. A trailing blank is allowed, but a trailing letter, an empty text and "nan" are
    // refused.
    const Case cases[] = {{"0.25", true, 0.25}, {"10", true, 10.0},     {"100", true, 10.0},  {"0", true, 0.01f},
                          {"2 ", true, 2.0},    {"", false, 0.0},       {"abc", false, 0.0},  {"1x", false, 0.0},
                          {"nan", false, 0.0},  {"inf", true, 10.0}};
    for (const Case& c : cases) {
        // -1 lies outside the range, so a call that reports success without writing a value is
        // caught below.
        double value = -1.0;
        EXPECT_EQ(plugin.params->text_to_value(plugin.plugin(), 0, c.text, &value), c.accepted) << c.text;
        if (c.accepted) {
            // The expected value goes through float because the parsed one does: the result is the
            // nearest float widened again, not the double that was typed.
            EXPECT_EQ(value, static_cast<double>(static_cast<float>(c.value))) << c.text;
        }
    }
    char text[32];
    ASSERT_TRUE(plugin.params->value_to_text(plugin.plugin(), 0, 0.25, text, sizeof text));
    EXPECT_STREQ(text, "0.25");
    // "0.25" needs five bytes with its terminator. With room for two the call must fail rather
    // than hand back a shortened number.
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin(), 0, 0.25, text, 2));  // would be cut
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin(), kNoParameter, 0.25, text, sizeof text));
}

// One activated plug-in runs all 32 blocks, eight thresholds at four lengths, while moduleOutput
// gets each block by itself. The match therefore also requires that no earlier block affects a
// later one.
TEST_P(ClapPlugin, EveryThresholdOfTheRangeAndEveryBlockLengthGiveTheModulesSamples) {
    const PluginShape shape = GetParam();
    const float thresholds[] = {0.01f, 0.1f, 0.25f, 0.5f, 0.7071f, 1.0f, 5.0f, 10.0f};
    const uint32_t sizes[] = {1, 3, 64, 1000};
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    for (float threshold : thresholds) {
        for (uint32_t frames : sizes) {
            Buffers buffers(shape.channels, frames, threshold);
            EventList events;
            // At frame 0 the change applies before the first sample, so the threshold left by the
            // previous round is never heard.
            events.add(0, static_cast<double>(threshold));
            ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), frames, &events), CLAP_PROCESS_CONTINUE);
            for (size_t c = 0; c < buffers.in.size(); ++c) {
                EXPECT_EQ(firstDifference(buffers.out[c], moduleOutput(buffers.in[c], threshold)), -1)
                    << "channel " << c << ", T = " << threshold << ", " << frames << " frames";
            }
        }
    }
}

// A block of 256 frames with the threshold at 0.5 before it; the changes,
// and the stretches at each threshold that the module must have run.
struct Change {
    // Frames from the start of the block; 256 or more lies past its end.
    uint32_t time;
    double value;
};
struct Stretch {
    // Half open: frame `from` is included and `to` is not, so {0, 1} is one frame and {1, 256} the
    // other 255.
    uint32_t from, to;
    float threshold;
};
struct ChangeCase {
    const char* name;
    std::vector<Change> changes;
    // In order and without gaps from 0 to 256, because their outputs are joined end to end and
    // compared with the whole block.
    std::vector<Stretch> stretches;
    float after;  // the threshold of the next block
};

// In the out-of-order case the run has already reached frame 100 when the event for frame 40 is
// read, so 4.0 starts at 100 and 1.0 gets no frames at all. The NaN case moves to 2.0 first: going
// back to the default of 0.5 can then be told apart from ignoring the event, which would leave
// 2.0. Changes at 256 or later leave this block at 0.5 and show only in `after`.
const ChangeCase kChangeCases[] = {
    {"at the first frame", {{0, 2.0}}, {{0, 256, 2.0f}}, 2.0f},
    {"at the second frame", {{1, 2.0}}, {{0, 1, 0.5f}, {1, 256, 2.0f}}, 2.0f},
    {"in the middle", {{100, 0.1}}, {{0, 100, 0.5f}, {100, 256, 0.1f}}, 0.1f},
    {"at the last frame", {{255, 3.0}}, {{0, 255, 0.5f}, {255, 256, 3.0f}}, 3.0f},
    {"past the block, for the next", {{256, 3.0}}, {{0, 256, 0.5f}}, 3.0f},
    {"far past the block", {{100000, 3.0}}, {{0, 256, 0.5f}}, 3.0f},
    {"three in a row", {{10, 1.0}, {20, 0.25}, {200, 7.0}},
     {{0, 10, 0.5f}, {10, 20, 1.0f}, {20, 200, 0.25f}, {200, 256, 7.0f}}, 7.0f},
    {"two on one frame: the last counts", {{50, 1.0}, {50, 4.0}}, {{0, 50, 0.5f}, {50, 256, 4.0f}}, 4.0f},
    {"one out of order: where the run stands", {{100, 1.0}, {40, 4.0}},
     {{0, 100, 0.5f}, {100, 256, 4.0f}}, 4.0f},
    {"above the range: held to 10", {{128, 1e6}}, {{0, 128, 0.5f}, {128, 256, 10.0f}}, 10.0f},
    {"below the range: held to 0.01", {{128, -1.0}}, {{0, 128, 0.5f}, {128, 256, 0.01f}}, 0.01f},
    {"infinite: held to 10", {{128, INFINITY}}, {{0, 128, 0.5f}, {128, 256, 10.0f}}, 10.0f},
    {"NaN: the default", {{64, 2.0}, {128, kNaN}}, {{0, 64, 0.5f}, {64, 128, 2.0f}, {128, 256, 0.5f}}, 0.5f},
};

TEST_P(ClapPlugin, AThresholdChangeLandsOnItsFrame) {
    const PluginShape shape = GetParam();
    for (const ChangeCase& c : kChangeCases) {
        // A new plug-in for each case, since every first stretch counts on the threshold still
        // being at its default.
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate());
        Buffers buffers(shape.channels, 256, 2.0f);
        EventList events;
        for (const Change& change : c.changes) events.add(change.time, change.value);
        ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 256, &events), CLAP_PROCESS_CONTINUE);
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            // The expected block is built by running each stretch of the input through the module
            // at its own threshold and appending the results.
            std::vector<float> want;
            for (const Stretch& s : c.stretches) {
                const auto& in = buffers.in[ch];
                const std::vector<float> piece(in.begin() + static_cast<std::ptrdiff_t>(s.from),
                                               in.begin() + static_cast<std::ptrdiff_t>(s.to));
                const std::vector<float> out = moduleOutput(piece, s.threshold);
                want.insert(want.end(), out.begin(), out.end());
            }
            EXPECT_EQ(firstDifference(buffers.out[ch], want), -1) << c.name << ", channel " << ch;
        }
        EXPECT_EQ(plugin.threshold(), static_cast<double>(c.after)) << c.name;
        // A block without events shows that the threshold is really in use and not merely
        // reported. For the changes past the block this is the first audio they affect.
        Buffers next(shape.channels, 32, 2.0f);
        plugin.process(next.inputs(), next.outputs(), 32);
        EXPECT_EQ(firstDifference(next.out[0], moduleOutput(next.in[0], c.after)), -1) << c.name << ", next block";
    }
}

TEST_P(ClapPlugin, EventsForOtherParametersOrOfOtherTypesChangeNothing) {
    const PluginShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 64);
    EventList events;
    // All three events carry 3.0, so taking any one of them for a threshold value would show both
    // in the samples and in the value read back.
    events.add(10, 3.0, kNoParameter);                  // no such parameter
    events.add(20, 3.0, 0, CLAP_EVENT_PARAM_MOD);       // a modulation, not a value
    events.add(30, 3.0, 0, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    plugin.process(buffers.inputs(), buffers.outputs(), 64, &events);
    EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.5f)), -1);
    EXPECT_EQ(plugin.threshold(), 0.5);
}

TEST_P(ClapPlugin, ZeroFramesTouchNothingButTheirChangesHold) {
    const PluginShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 16);
    EventList events;
    events.add(0, 4.0);
    EXPECT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 0, &events), CLAP_PROCESS_CONTINUE);
    // -1234.5 is what the outputs hold before a call, so finding it again means nothing was
    // written.
    for (const auto& out : buffers.out) EXPECT_EQ(out[0], -1234.5f);
    // With no frames to process, null channel pointers are valid and must not be followed.
    float* none[2] = {nullptr, nullptr};
    EXPECT_EQ(plugin.process(none, none, 0), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(plugin.threshold(), 4.0);
    // The change came with a block of no frames, so this is the first audio to run at 4.0.
    plugin.process(buffers.inputs(), buffers.outputs(), 16);
    EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 4.0f)), -1);
}

TEST_P(ClapPlugin, MissingBuffersGetSilenceOrNothing) {
    const PluginShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 64);
    // Two entries serve both shapes; the mono plug-in uses only the first.
    float* noInputs[2] = {nullptr, nullptr};
    EXPECT_EQ(plugin.process(noInputs, buffers.outputs(), 64), CLAP_PROCESS_CONTINUE);
    for (const auto& out : buffers.out) EXPECT_EQ(firstDifference(out, std::vector<float>(64, 0.0f)), -1);
    // No channel arrays on either side leaves nowhere to write, so only the status can be checked.
    EXPECT_EQ(plugin.process(nullptr, nullptr, 64, nullptr, nullptr, false), CLAP_PROCESS_CONTINUE);
}

// Activated for blocks of 256 frames at most: a longer block is refused
// with nothing read or written, not even its events; up to 256 run as ever.
TEST_P(ClapPlugin, BlocksBeyondTheActivationsMaximumAreRefusedUntouched) {
    const PluginShape shape = GetParam();
    struct Case {
        const char* name;
        uint32_t frames;
        bool refused;
    };
    const Case cases[] = {
        {"one frame", 1, false},
        {"one below the maximum", 255, false},
        {"the maximum", 256, false},
        {"one beyond", 257, true},
        {"twice the maximum", 512, true},
        {"the largest count", UINT32_MAX, true},
    };
    for (const Case& c : cases) {
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate(48000.0, 256));
        // Twice the activated maximum, so for 257 and 512 frames the outputs can be inspected over
        // the whole length asked for.
        Buffers buffers(shape.channels, 512, 2.0f);
        const std::vector<std::vector<float>> original = buffers.out;
        EventList events;
        events.add(0, 2.0);
        const clap_process_status status = plugin.process(buffers.inputs(), buffers.outputs(), c.frames, &events);
        if (c.refused) {
            EXPECT_EQ(status, CLAP_PROCESS_ERROR) << c.name;
            for (size_t ch = 0; ch < buffers.out.size(); ++ch) {
                EXPECT_EQ(firstDifference(buffers.out[ch], original[ch]), -1) << c.name << ", channel " << ch;
            }
            // The event at frame 0 asked for 2.0; still reading 0.5 shows that a refused block's
            // events were not taken.
            EXPECT_EQ(plugin.threshold(), 0.5) << c.name;
            // The checks below index by c.frames, which for the refused counts of 512 and
            // UINT32_MAX would run off the buffers.
            continue;
        }
        EXPECT_EQ(status, CLAP_PROCESS_CONTINUE) << c.name;
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            const auto frames = static_cast<std::ptrdiff_t>(c.frames);
            const std::vector<float> in(buffers.in[ch].begin(), buffers.in[ch].begin() + frames);
            const std::vector<float> out(buffers.out[ch].begin(), buffers.out[ch].begin() + frames);
            EXPECT_EQ(firstDifference(out, moduleOutput(in, 2.0f)), -1) << c.name << ", channel " << ch;
            // The first sample after the block must be untouched. The index is at most 256 here,
            // well inside the 512.
            EXPECT_EQ(buffers.out[ch][c.frames], -1234.5f) << c.name << ", channel " << ch;
        }
    }
}

TEST(ClapSharing, InPlaceAndCrossedBuffersGiveTheModulesSamples) {
    ClapFile file;
    for (const Sharing& c : kSharings) {
        for (uint32_t frames : {1u, 255u, 1000u}) {
            // Relies on kPlugins listing mono first and stereo second, so that channels - 1 is the
            // index.
            Plugin plugin(file, kPlugins[c.channels - 1]);
            ASSERT_TRUE(plugin.ok());
            ASSERT_TRUE(plugin.activate());
            Buffers buffers(c.channels, frames);
            // Copied before processing, because shared buffers are overwritten and the expected
            // samples must come from the input as it was.
            const std::vector<std::vector<float>> original = buffers.in;
            float* outputs[2] = {buffers.outputPointers[0], buffers.outputPointers[1]};
            for (int ch = 0; ch < c.channels; ++ch) {
                // source[ch] names the input channel whose memory output ch writes to; a negative
                // one keeps the separate output. With sources 1 and 0, for example, each output
                // overwrites the other channel's input, so writing one channel in full before
                // reading the other would spoil it.
                if (c.source[ch] >= 0) outputs[ch] = buffers.inputPointers[c.source[ch]];
            }
            EventList events;
            // For 1 frame the split falls at 0, leaving the first stretch empty and the whole
            // block at 0.25; 255 frames split at 127 and 1000 at 500.
            events.add(frames / 2, 0.25);  // a split inside, too
            plugin.process(buffers.inputs(), outputs, frames, &events);
            for (int ch = 0; ch < c.channels; ++ch) {
                const std::vector<float> want =
                    moduleOutput(original[static_cast<size_t>(ch)], {{0, frames / 2, 0.5f}, {frames / 2, frames, 0.25f}});
                // Read through outputs[ch], since the result may lie in an input buffer rather
                // than in buffers.out.
                const std::vector<float> got(outputs[ch], outputs[ch] + frames);
                EXPECT_EQ(firstDifference(got, want), -1) << c.name << ", channel " << ch << ", " << frames << " frames";
            }
        }
    }
}

}  // namespace
}  // namespace clap_test
