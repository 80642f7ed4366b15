// A host's mistakes and a host's liberties, through lilv: rates that are no
// rate, runs outside activate, zero frames, unconnected ports, ports
// connected in any order and re-connected, activate after deactivate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin_rig.h"

namespace lv2_test {
namespace {

// Drives every plug-in in kPlugins (mono, stereo and CV) through the calls a host makes, and
// judges each run by what is left in its output buffers. A PluginInstance is created at some rate,
// a PluginRig supplies buffers and connects them, and then activate, run and deactivate are called
// in orderly and disorderly sequences. Outputs start out as kSentinel, so untouched shows that a
// run wrote nothing, while the rig's mismatch shows that it wrote the curve for a given threshold.
class EachPlugin : public ::testing::TestWithParam<PluginShape> {};
INSTANTIATE_TEST_SUITE_P(Bundle, EachPlugin, ::testing::ValuesIn(kPlugins));

// A single changed sample is enough for false, and an empty buffer counts as untouched.
bool untouched(const std::vector<float>& buffer) {
    for (float x : buffer) {
        if (!vorlix_host::sameSample(x, kSentinel)) return false;
    }
    return true;
}

TEST_P(EachPlugin, RefusesASampleRateThatIsNoRate) {
    // NaN fails every ordered comparison, so a check for rate <= 0 alone would let it through, and
    // infinity passes a check for rate > 0.
    const double rates[] = {0.0, -0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double rate : rates) {
        PluginInstance instance(GetParam().uri, rate);
        EXPECT_FALSE(instance.ok()) << "rate " << rate;
    }
}

TEST_P(EachPlugin, AcceptsAnyRealRateAndRunsTheSameCurve) {
    // 0.5 would become 0 if the rate were cut to an integer.
    const double rates[] = {1.0, 0.5, 8000.0, 44100.0, 192000.0, 1e7};
    for (double rate : rates) {
        PluginInstance instance(GetParam().uri, rate);
        ASSERT_TRUE(instance.ok()) << "rate " << rate;
        // A new rig for each rate starts from sentinels again, so results from the previous rate
        // cannot satisfy the check.
        PluginRig rig(GetParam(), 300);
        rig.connect(instance);
        instance.activate();
        instance.run(300);
        EXPECT_EQ(rig.mismatch(0.5f, 300), "") << "rate " << rate;
    }
}

TEST_P(EachPlugin, RunsOnlyBetweenActivateAndDeactivate) {
    PluginInstance instance(GetParam().uri, 48000.0);
    ASSERT_TRUE(instance.ok());
    PluginRig rig(GetParam(), 64);
    // The ports are connected first, so the missing activate is the only reason for the next run
    // to write nothing.
    rig.connect(instance);
    instance.run(64);
    EXPECT_TRUE(untouched(rig.outputs[0])) << "run before activate";

    instance.activate();
    instance.run(0);
    EXPECT_TRUE(untouched(rig.outputs[0])) << "run of 0 frames";
    instance.run(64);
    EXPECT_EQ(rig.mismatch(0.5f, 64), "");

    instance.deactivate();
    // The earlier run filled this buffer, so the sentinels go back in. The size stays 64, which
    // keeps the vector's storage and the pointer the port already holds.
    rig.outputs[0].assign(64, kSentinel);
    instance.run(64);
    EXPECT_TRUE(untouched(rig.outputs[0])) << "run after deactivate";

    // Nothing is connected again here: the pointers given before the first activate must still
    // serve.
    instance.activate();
    instance.run(64);
    EXPECT_EQ(rig.mismatch(0.5f, 64), "") << "activated again";
}

TEST_P(EachPlugin, PortsConnectInAnyOrderAndReconnectBetweenRuns) {
    const PluginShape shape = GetParam();
    PluginInstance instance(shape.uri, 44100.0);
    ASSERT_TRUE(instance.ok());
    PluginRig first(shape, 100);
    PluginRig second(shape, 100);
    // Inputs, threshold and outputs all differ from the first rig's, so one port still on its old
    // buffer shows up as a mismatch.
    second.inputs.assign(second.inputs.size(), edgyNoise(100, 2.0f, 99));
    second.thresholds.assign(second.thresholds.size(), 2.0f);

    // Threshold first, outputs before inputs, right before left.
    instance.connect(thresholdPort(shape), first.thresholds.data());
    // For stereo the ports are connected in the order 4, 3, 2, 1, 0.
    for (int c = shape.channels - 1; c >= 0; --c) instance.connect(outputPort(shape, c), first.outputs[static_cast<size_t>(c)].data());
    for (int c = shape.channels - 1; c >= 0; --c) instance.connect(inputPort(c), first.inputs[static_cast<size_t>(c)].data());
    instance.activate();
    instance.run(100);
    EXPECT_EQ(first.mismatch(0.5f, 100), "");

    // The instance stays active while its ports move to the second rig.
    second.connect(instance);
    instance.run(100);
    EXPECT_EQ(first.mismatch(0.5f, 100), "") << "the old buffers are left alone";
    EXPECT_EQ(second.mismatch(2.0f, 100), "");
}

TEST_P(EachPlugin, AnUnconnectedPortIsNeverTouchedAndNeverACrash) {
    const PluginShape shape = GetParam();
    struct Case {
        const char* missing;
        bool input, output, threshold;
    };
    const Case cases[] = {{"left input", true, false, false},
                          {"left output", false, true, false},
                          {"threshold", false, false, true}};
    for (const Case& missing : cases) {
        PluginInstance instance(shape.uri, 44100.0);
        ASSERT_TRUE(instance.ok());
        PluginRig rig(shape, 50);
        rig.connect(instance);
        // The rig has just connected every port, so null here takes back one pointer before
        // activate.
        if (missing.input) instance.connect(inputPort(0), nullptr);
        if (missing.output) instance.connect(outputPort(shape, 0), nullptr);
        if (missing.threshold) instance.connect(thresholdPort(shape), nullptr);
        instance.activate();
        instance.run(50);
        if (missing.input) {
            // Silence out of every channel, rather than the host's stale buffer.
            for (const auto& out : rig.outputs) EXPECT_EQ(out, std::vector<float>(50, 0.0f)) << missing.missing;
        } else if (missing.output) {
            // Mono and CV have no second output to look at, so for them the case only asks that
            // run returns. In stereo the right channel must be zeros, neither processed sound nor
            // sentinels.
            if (shape.channels == 2) {
                EXPECT_EQ(rig.outputs[1], std::vector<float>(50, 0.0f)) << missing.missing;
            }
        } else {
            // An unconnected threshold is the default.
            EXPECT_EQ(rig.mismatch(0.5f, 50), "") << missing.missing;
        }
    }
}

// A port set and then disconnected counts as unconnected from the next run:
// the default, though the value it last gave is still in its old buffer.
TEST_P(EachPlugin, AThresholdDisconnectedBetweenRunsIsTheDefaultFromTheNextRun) {
    const PluginShape shape = GetParam();
    PluginInstance instance(shape.uri, 44100.0);
    ASSERT_TRUE(instance.ok());
    PluginRig rig(shape, 80);
    // A value other than the default 0.5 makes the two outcomes distinguishable.
    rig.thresholds.assign(rig.thresholds.size(), 2.0f);
    rig.connect(instance);
    instance.activate();
    instance.run(80);
    EXPECT_EQ(rig.mismatch(2.0f, 80), "");

    instance.connect(thresholdPort(shape), nullptr);
    instance.run(80);
    EXPECT_EQ(rig.mismatch(0.5f, 80), "") << "disconnected";

    // This connects every port again, to the same buffers, which still hold 2.0 as the threshold.
    rig.connect(instance);
    instance.run(80);
    EXPECT_EQ(rig.mismatch(2.0f, 80), "") << "connected again";
}

}  // namespace
}  // namespace lv2_test
