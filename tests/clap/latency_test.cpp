// The latency a CLAP host reads: the phase delay of a low sine through the
// plug-in at each Quality is the figure it reports, and a host hears of a
// change as CLAP has it: request_restart when Quality changes while the
// plug-in is active (by an event, flush or a state), the host's latency
// extension as the plug-in is activated with a figure the host has not had.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clap_test.h"

namespace clap_test {
namespace {

class ClapLatency : public ::testing::TestWithParam<PluginShape> {
protected:
    ClapFile file;
};
INSTANTIATE_TEST_SUITE_P(File, ClapLatency, ::testing::ValuesIn(kPlugins));

TEST_P(ClapLatency, ALowSinesPhaseDelayIsTheReportedLatency) {
    const PluginShape shape = GetParam();
    for (uint32_t quality = 0; quality < 4; ++quality) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, Values{}.set(kQuality, static_cast<float>(quality)));
        ASSERT_TRUE(plugin.activate());
        const uint32_t latency = plugin.latency();
        EXPECT_EQ(latency, latencyOfQuality(static_cast<float>(quality)));
        // 100 Hz, quiet enough that the curve barely bends it: 20 periods
        // after 2000 frames of settling.
        const std::vector<float> sine = portableSine(100.0, 0.05, 2000 + 9600);
        const Signals input(static_cast<size_t>(shape.channels), sine);
        const Signals output = runThrough(plugin, input, {}, 512);
        for (size_t ch = 0; ch < output.size(); ++ch) {
            EXPECT_NEAR(phaseDelay(sine, output[ch], 100.0, 2000, 9600), static_cast<double>(latency), 1e-6)
                << "channel " << ch;
        }
    }
}

// What a host does, in order, and what it hears. Each step is the host's
// own call: Quality (or Drive) by an event in a block, by flush, by a state
// (all six, at Quality q), activation and deactivation, and the latency it
// reads; a block with no event runs between them while active.
struct Step {
    enum Kind { event, eventThereAndBack, flush, load, activate, deactivate, drive } kind;
    float quality;
};
struct NewsCase {
    const char* name;
    std::vector<Step> steps;
    int restarts;        // request_restart
    int latencyChanges;  // the host's latency extension, each inside activate
    float quality;       // whose latency the host reads at the end
};

const NewsCase kNewsCases[] = {
    {"activated as it is: nothing to tell", {{Step::activate, 0}}, 0, 0, 0},
    {"Quality by flush while inactive, then activated", {{Step::flush, 2}, {Step::activate, 0}}, 0, 1, 2},
    {"a state of 8x while inactive, then activated", {{Step::load, 3}, {Step::activate, 0}}, 0, 1, 3},
    {"Quality by an event while active", {{Step::activate, 0}, {Step::event, 1}}, 1, 0, 1},
    {"an event, then the host's restart",
     {{Step::activate, 0}, {Step::event, 2}, {Step::deactivate, 0}, {Step::activate, 0}}, 1, 1, 2},
    {"two changes before the restart: asked once", {{Step::activate, 0}, {Step::event, 2}, {Step::event, 3}}, 1, 0, 3},
    {"changed and back within one block: no other latency", {{Step::activate, 0}, {Step::eventThereAndBack, 2}}, 0, 0, 0},
    {"Quality by flush while active", {{Step::activate, 0}, {Step::flush, 3}}, 1, 0, 3},
    {"a state of 2x while active", {{Step::activate, 0}, {Step::load, 1}}, 1, 0, 1},
    {"a state at the same Quality while active", {{Step::flush, 2}, {Step::activate, 0}, {Step::load, 2}}, 0, 1, 2},
    {"Drive alone changes no latency", {{Step::activate, 0}, {Step::drive, 0}}, 0, 0, 0},
    {"restarted back at Exact", {{Step::flush, 2}, {Step::activate, 0}, {Step::event, 0}, {Step::deactivate, 0},
                                  {Step::activate, 0}}, 1, 2, 0},
};

TEST_P(ClapLatency, AHostHearsOfAChangeAsCLAPHasIt) {
    const PluginShape shape = GetParam();
    for (const NewsCase& c : kNewsCases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        Plugin plugin(file, shape, host.record());
        ASSERT_TRUE(plugin.ok());
        bool active = false;
        Buffers buffers(shape.channels, 64);
        for (const Step& step : c.steps) {
            const int changesBefore = host.latencyChanges;
            EventList events;
            std::vector<uint8_t> state;
            switch (step.kind) {
                case Step::event:
                case Step::eventThereAndBack:
                    events.add(10, static_cast<double>(step.quality), kQuality);
                    if (step.kind == Step::eventThereAndBack) events.add(20, 0.0, kQuality);
                    // The audio thread: the restart request is thread-safe.
                    host.onMainThread = false;
                    plugin.process(buffers.inputs(), buffers.outputs(), 64, &events);
                    host.onMainThread = true;
                    break;
                case Step::drive:
                    events.add(10, 12.0, kDrive);
                    plugin.process(buffers.inputs(), buffers.outputs(), 64, &events);
                    break;
                case Step::flush:
                    events.add(0, static_cast<double>(step.quality), kQuality);
                    plugin.flush(events);
                    break;
                case Step::load:
                    ASSERT_TRUE(plugin.load(stateOf(Values{}.set(kQuality, step.quality))));
                    break;
                case Step::activate:
                    ASSERT_TRUE(plugin.activate());
                    active = true;
                    break;
                case Step::deactivate:
                    plugin.deactivate();
                    active = false;
                    break;
            }
            // The latency extension only inside activate.
            if (step.kind != Step::activate) {
                EXPECT_EQ(host.latencyChanges, changesBefore) << "step " << step.kind;
            }
            if (active) plugin.process(buffers.inputs(), buffers.outputs(), 64);
        }
        EXPECT_EQ(host.restarts, c.restarts);
        EXPECT_EQ(host.latencyChanges, c.latencyChanges);
        EXPECT_EQ(host.latencyChangesElsewhere, 0);
        EXPECT_EQ(plugin.latency(), latencyOfQuality(c.quality));
    }
}

// A host that reads the latency as it activates the plug-in has heard the
// figure: the plug-in tells it of no change then.
TEST_P(ClapLatency, AFigureTheHostReadIsNoNews) {
    RecordingHost host;
    Plugin plugin(file, GetParam(), host.record());
    ASSERT_TRUE(plugin.ok());
    setByFlush(plugin, Values{}.set(kQuality, 2.0f));
    EXPECT_EQ(plugin.latency(), latencyOfQuality(2.0f));
    ASSERT_TRUE(plugin.activate());
    EXPECT_EQ(host.latencyChanges, 0);
    plugin.deactivate();
    setByFlush(plugin, Values{}.set(kQuality, 1.0f));
    ASSERT_TRUE(plugin.activate());
    EXPECT_EQ(host.latencyChanges, 1);
    EXPECT_EQ(plugin.latency(), latencyOfQuality(1.0f));
}

}  // namespace
}  // namespace clap_test
