// The latency a VST3 host reads: the phase delay of a low sine through the
// instance at each Quality is get_latency_samples, and the host hears of a
// change through restart_component(kLatencyChanged) on its main thread: at
// once when the controller is given a Quality or a state is loaded; a
// Quality that only a block carried is reported back in that block's
// output changes, and the next main-thread call sends the restart.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vst3_test.h"

namespace vst3_test {
namespace {

class Vst3Latency : public ::testing::TestWithParam<ClassShape> {
protected:
    Vst3File file;
};
INSTANTIATE_TEST_SUITE_P(Bundle, Vst3Latency, ::testing::ValuesIn(kClasses));

TEST_P(Vst3Latency, ALowSinesPhaseDelayIsTheReportedLatency) {
    const ClassShape shape = GetParam();
    for (uint32_t quality = 0; quality < 4; ++quality) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_EQ(plugin.load(stateOf(Values{}.set(kQuality, static_cast<float>(quality)))), kOk);
        ASSERT_TRUE(plugin.activate());
        const uint32_t latency = plugin.latency();
        EXPECT_EQ(latency, latencyOfQuality(static_cast<float>(quality)));
        EXPECT_EQ(plugin.tail(), tailOfQuality(static_cast<float>(quality)));
        const std::vector<float> sine = portableSine(100.0, 0.05, 2000 + 9600);
        const Signals output = runThrough(plugin, Signals(static_cast<size_t>(shape.channels), sine), {}, 512);
        for (size_t ch = 0; ch < output.size(); ++ch) {
            EXPECT_NEAR(phaseDelay(sine, output[ch], 100.0, 2000, 9600), static_cast<double>(latency), 1e-6)
                << "channel " << ch;
        }
    }
}

// What a host does, in order, to an active instance whose controller has
// the host's handler, and what it hears: restarts for the latency, and the
// Quality points the blocks report back.
struct Step {
    enum Kind {
        controller,      // set_parameter_normalised of Quality
        controllerDrive, // set_parameter_normalised of Drive
        block,           // a block with a Quality point, the controller not told
        blockThereAndBack,
        forward,         // the host hands the blocks' reported points to the controller
        load,            // a state of all six at Quality q
        load110,         // 1.1.0's state (Exact)
        readState,       // get_state
        readLatency,     // get_latency_samples
    } kind;
    float quality;
};
struct NewsCase {
    const char* name;
    std::vector<Step> steps;
    int restarts;
    int reported;  // Quality points reported back
    float quality;  // whose latency the host reads at the end
};

const NewsCase kNewsCases[] = {
    {"the controller given another Quality", {{Step::controller, 2}}, 1, 0, 2},
    {"the controller given the same Quality", {{Step::controller, 0}}, 0, 0, 0},
    {"the controller given Drive", {{Step::controllerDrive, 0}}, 0, 0, 0},
    {"the controller, then the block carrying it", {{Step::controller, 2}, {Step::block, 2}}, 1, 0, 2},
    {"the controller twice", {{Step::controller, 1}, {Step::controller, 3}}, 2, 0, 3},
    {"a state of 8x", {{Step::load, 3}}, 1, 0, 3},
    {"a state at the same Quality", {{Step::load, 0}}, 0, 0, 0},
    {"a 1.1.0 state over 4x", {{Step::controller, 2}, {Step::load110, 0}}, 2, 0, 0},
    {"a block alone: reported, no restart from the audio thread", {{Step::block, 2}}, 0, 1, 2},
    {"a block alone, handed to the controller", {{Step::block, 2}, {Step::forward, 0}}, 1, 1, 2},
    {"a block alone, then the state read", {{Step::block, 1}, {Step::readState, 0}}, 1, 1, 1},
    {"a block alone, then the latency read: heard", {{Step::block, 1}, {Step::readLatency, 0}, {Step::forward, 0}}, 0,
     1, 1},
    {"to 4x and back within a block", {{Step::blockThereAndBack, 2}, {Step::forward, 0}}, 0, 0, 0},
};

TEST_P(Vst3Latency, AHostHearsOfAChangeOnItsMainThread) {
    const ClassShape shape = GetParam();
    for (const NewsCase& c : kNewsCases) {
        SCOPED_TRACE(c.name);
        Plugin plugin(file, shape);
        ComponentHandler handler;
        ASSERT_TRUE(plugin.ok());
        ASSERT_EQ(plugin.setHandler(&handler), kOk);
        ASSERT_TRUE(plugin.activate());
        EXPECT_EQ(plugin.latency(), 0u);  // as a host reads it as it activates
        Buffers buffers(shape.channels, 64);
        int reported = 0;
        std::vector<std::pair<int32_t, double>> pending;  // reported, not yet handed on
        for (const Step& step : c.steps) {
            ParameterChanges changes;
            ParameterChanges back;
            std::vector<uint8_t> state;
            const auto restartsBefore = static_cast<int>(handler.restarts().size());
            switch (step.kind) {
                case Step::controller:
                    ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, kQuality,
                                                                   positionOf(kQuality, step.quality)),
                              kOk);
                    break;
                case Step::controllerDrive:
                    ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, kDrive, 0.9), kOk);
                    break;
                case Step::block:
                case Step::blockThereAndBack:
                    changes.add(10, positionOf(kQuality, step.quality), kQuality);
                    if (step.kind == Step::blockThereAndBack) changes.add(20, 0.0, kQuality);
                    ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 64, &changes, &back), kOk);
                    EXPECT_EQ(static_cast<int>(handler.restarts().size()), restartsBefore) << "a restart from process";
                    for (const auto& point : back.points(kQuality)) pending.push_back(point);
                    reported += static_cast<int>(back.points(kQuality).size());
                    break;
                case Step::forward:
                    for (const auto& point : pending) {
                        plugin.e()->set_parameter_normalised(plugin.controller, kQuality, point.second);
                    }
                    pending.clear();
                    break;
                case Step::load:
                    ASSERT_EQ(plugin.load(stateOf(Values{}.set(kQuality, step.quality))), kOk);
                    break;
                case Step::load110:
                    ASSERT_EQ(plugin.load(stateOf(0.5f)), kOk);
                    break;
                case Step::readState:
                    ASSERT_EQ(plugin.save(state), kOk);
                    break;
                case Step::readLatency:
                    plugin.latency();
                    break;
            }
        }
        EXPECT_EQ(static_cast<int>(handler.restarts().size()), c.restarts);
        EXPECT_EQ(handler.restartsWith(V3_RESTART_LATENCY_CHANGED), c.restarts);
        for (int32_t flags : handler.restarts()) EXPECT_EQ(flags, V3_RESTART_LATENCY_CHANGED);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(plugin.latency(), latencyOfQuality(c.quality));
        EXPECT_EQ(handler.edits(), 0);
    }
}

// Without a handler there is no one to tell; the figure is new all the
// same, and a handler given later hears only of what changes after.
TEST_P(Vst3Latency, WithoutAHandlerTheFigureIsNewAllTheSame) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, kQuality, positionOf(kQuality, 2.0)), kOk);
    EXPECT_EQ(plugin.latency(), latencyOfQuality(2.0f));
    ComponentHandler handler;
    ASSERT_EQ(plugin.setHandler(&handler), kOk);
    ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, kQuality, positionOf(kQuality, 2.0)), kOk);
    EXPECT_TRUE(handler.restarts().empty());
    ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, kQuality, positionOf(kQuality, 3.0)), kOk);
    EXPECT_EQ(handler.restartsWith(V3_RESTART_LATENCY_CHANGED), 1);
    EXPECT_EQ(plugin.latency(), latencyOfQuality(3.0f));
}

}  // namespace
}  // namespace vst3_test
