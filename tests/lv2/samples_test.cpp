// The plug-ins' samples through lilv are the curve's, bit for bit: at every
// threshold of the port's range, in place and with stereo buffers shared in
// every way a host may share them, with the threshold read once per run
// (also from a CV input), and with requests outside the range held to it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin_rig.h"

namespace lv2_test {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Samples : public ::testing::TestWithParam<PluginShape> {};
INSTANTIATE_TEST_SUITE_P(Bundle, Samples, ::testing::ValuesIn(kPlugins));

TEST_P(Samples, EveryThresholdOfTheRangeAndEveryRunLength) {
    const PluginShape shape = GetParam();
    const float thresholds[] = {0.01f, 0.1f, 0.25f, 0.5f, 0.7071f, 1.0f, 5.0f, 10.0f};
    const uint32_t sizes[] = {1, 3, 8, 64, 1000};
    for (float threshold : thresholds) {
        for (uint32_t frames : sizes) {
            PluginInstance instance(shape.uri, 44100.0);
            ASSERT_TRUE(instance.ok());
            PluginRig rig(shape, frames);
            for (auto& input : rig.inputs) input = edgyNoise(frames, threshold, frames);
            rig.thresholds.assign(rig.thresholds.size(), threshold);
            rig.connect(instance);
            instance.activate();
            instance.run(frames);
            ASSERT_EQ(rig.mismatch(threshold, frames), "") << frames << " frames";
        }
    }
}

TEST_P(Samples, ARequestOutsideTheRangeIsHeldToItAndSilenceStaysSilent) {
    const PluginShape shape = GetParam();
    struct Case {
        float requested, used;
    };
    const Case cases[] = {{0.0f, 0.01f},       {-0.0f, 0.01f},     {-1.0f, 0.01f},
                          {1e-41f, 0.01f},     {-kInfinity, 0.01f}, {100.0f, 10.0f},
                          {kInfinity, 10.0f},  {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (const Case& c : cases) {
        PluginInstance instance(shape.uri, 44100.0);
        ASSERT_TRUE(instance.ok());
        PluginRig rig(shape, 200);
        rig.thresholds.assign(rig.thresholds.size(), c.requested);
        rig.connect(instance);
        instance.activate();
        instance.run(200);
        EXPECT_EQ(rig.mismatch(c.used, 200), "") << "requested " << c.requested;

        std::vector<float> silence(200, 0.0f);
        for (int ch = 0; ch < shape.channels; ++ch) instance.connect(inputPort(ch), silence.data());
        instance.run(200);
        for (int ch = 0; ch < shape.channels; ++ch)
            EXPECT_EQ(rig.outputs[static_cast<size_t>(ch)], silence) << "silence at requested " << c.requested;
    }
}

TEST_P(Samples, TheThresholdIsReadOncePerRun) {
    const PluginShape shape = GetParam();
    PluginInstance instance(shape.uri, 44100.0);
    ASSERT_TRUE(instance.ok());
    PluginRig rig(shape, 128);
    // A CV input that changes inside the run: only its first sample counts.
    for (size_t k = 0; k < rig.thresholds.size(); ++k) rig.thresholds[k] = k == 0 ? 0.3f : 3.0f;
    rig.connect(instance);
    instance.activate();
    instance.run(128);
    EXPECT_EQ(rig.mismatch(0.3f, 128), "");
    rig.thresholds[0] = 0.8f;
    instance.run(128);
    EXPECT_EQ(rig.mismatch(0.8f, 128), "") << "the next run reads the new value";
}

TEST_P(Samples, InPlace) {
    const PluginShape shape = GetParam();
    PluginInstance instance(shape.uri, 44100.0);
    ASSERT_TRUE(instance.ok());
    PluginRig rig(shape, 333);
    rig.outputs = rig.inputs;
    rig.connect(instance);
    // Each channel's input and output port on one buffer, a copy of its input.
    for (int c = 0; c < shape.channels; ++c) instance.connect(inputPort(c), rig.outputs[static_cast<size_t>(c)].data());
    instance.activate();
    instance.run(333);
    EXPECT_EQ(rig.mismatch(0.5f, 333), "");
}

// Stereo buffers shared across channels: each output holds its own
// channel's curve however the host hands out the four buffers.
TEST(StereoSharing, EachOutputGetsItsOwnChannelsCurve) {
    struct Case {
        const char* name;
        int leftOutput, rightOutput;  // buffer: 0, 1 the inputs; 2, 3 buffers of their own
    };
    const Case cases[] = {{"separate", 2, 3},           {"each in place", 0, 1},
                          {"left out on right in", 1, 3}, {"right out on left in", 2, 0},
                          {"swapped", 1, 0}};
    const PluginShape shape = kPlugins[1];
    for (const Case& c : cases) {
        for (uint32_t frames : {3u, 256u, 1000u}) {
            PluginInstance instance(shape.uri, 44100.0);
            ASSERT_TRUE(instance.ok());
            std::vector<std::vector<float>> buffers = {edgyNoise(frames, 0.5f, 1), edgyNoise(frames, 0.5f, 2),
                                                       std::vector<float>(frames, kSentinel),
                                                       std::vector<float>(frames, kSentinel)};
            std::vector<float> left(frames), right(frames);
            for (size_t k = 0; k < frames; ++k) {
                left[k] = vorlix_host::literalSaturate(buffers[0][k], 0.5f);
                right[k] = vorlix_host::literalSaturate(buffers[1][k], 0.5f);
            }
            float threshold = 0.5f;
            instance.connect(0, buffers[0].data());
            instance.connect(1, buffers[1].data());
            instance.connect(2, buffers[static_cast<size_t>(c.leftOutput)].data());
            instance.connect(3, buffers[static_cast<size_t>(c.rightOutput)].data());
            instance.connect(4, &threshold);
            instance.activate();
            instance.run(frames);
            EXPECT_EQ(firstDifference(buffers[static_cast<size_t>(c.leftOutput)], left, frames), -1) << c.name << ", " << frames;
            EXPECT_EQ(firstDifference(buffers[static_cast<size_t>(c.rightOutput)], right, frames), -1) << c.name << ", " << frames;
        }
    }
}

}  // namespace
}  // namespace lv2_test
