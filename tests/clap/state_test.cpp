// The threshold saved and restored through the state extension: a round
// trip keeps it exactly, a state that is not one of ours is refused and
// changes nothing, a threshold out of range is held to it, a state loaded
// while active is applied on the next block, and a load that changes the
// threshold asks the host, on its main thread, to read the values again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "clap_test.h"

namespace clap_test {
namespace {

class ClapState : public ::testing::TestWithParam<PluginShape> {
protected:
    ClapFile file;
};
INSTANTIATE_TEST_SUITE_P(File, ClapState, ::testing::ValuesIn(kPlugins));

TEST_P(ClapState, ARoundTripKeepsTheThresholdAndItsSamples) {
    Plugin first(file, GetParam());
    ASSERT_TRUE(first.ok());
    EventList set;
    set.add(0, 0.3);
    first.flush(set);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(first.save(saved));
    EXPECT_EQ(saved, stateOf(Values{0.3f}));
    std::vector<uint8_t> inPieces;
    ASSERT_TRUE(first.save(inPieces, 5));  // a stream taking a few bytes per call
    EXPECT_EQ(inPieces, saved);

    for (size_t chunk : {size_t{0}, size_t{1}, size_t{5}}) {
        Plugin second(file, GetParam());
        ASSERT_TRUE(second.ok());
        ASSERT_TRUE(second.load(saved, chunk)) << chunk;
        EXPECT_EQ(second.threshold(), static_cast<double>(0.3f));
        ASSERT_TRUE(second.activate());
        Buffers buffers(GetParam().channels, 100);
        second.process(buffers.inputs(), buffers.outputs(), 100);
        EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.3f)), -1);
    }
}

TEST_P(ClapState, StatesNotOfOursAreRefusedAndThresholdsOutOfRangeHeld) {
    for (const StateCase& c : stateCases()) {
        Plugin plugin(file, GetParam());
        ASSERT_TRUE(plugin.ok());
        EventList set;
        set.add(0, 3.0);
        plugin.flush(set);
        EXPECT_EQ(plugin.load(c.bytes), c.accepted) << c.name;
        EXPECT_EQ(plugin.threshold(), static_cast<double>(c.threshold)) << c.name;
        std::vector<uint8_t> saved;
        ASSERT_TRUE(plugin.save(saved));
        EXPECT_EQ(saved, stateOf(Values{c.threshold})) << c.name;
    }
}

TEST_P(ClapState, StreamsThatFailAreRefused) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    EXPECT_FALSE(plugin.load(stateOf(2.0f), 0, true));
    EXPECT_EQ(plugin.threshold(), 0.5);
    std::vector<uint8_t> saved;
    EXPECT_FALSE(plugin.save(saved, 0, true));
    EXPECT_FALSE(plugin.state->load(plugin.plugin(), nullptr));
    EXPECT_FALSE(plugin.state->save(plugin.plugin(), nullptr));
}

TEST_P(ClapState, AStateLoadedWhileActiveIsAppliedOnTheNextBlockAndReported) {
    const PluginShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers first(shape.channels, 64);
    plugin.process(first.inputs(), first.outputs(), 64);
    ASSERT_TRUE(plugin.load(stateOf(2.0f)));
    EXPECT_EQ(plugin.threshold(), 2.0);  // as the host will see it

    // The state first, then the block's own change at frame 40.
    Buffers next(shape.channels, 64, 2.0f);
    EventList events;
    events.add(40, 0.25);
    OutputEvents reported;
    plugin.process(next.inputs(), next.outputs(), 64, &events, &reported);
    for (size_t c = 0; c < next.in.size(); ++c) {
        std::vector<float> want = moduleOutput({next.in[c].begin(), next.in[c].begin() + 40}, 2.0f);
        const std::vector<float> rest = moduleOutput({next.in[c].begin() + 40, next.in[c].end()}, 0.25f);
        want.insert(want.end(), rest.begin(), rest.end());
        EXPECT_EQ(firstDifference(next.out[c], want), -1) << "channel " << c;
    }
    EXPECT_EQ(reported.values, std::vector<double>{2.0});
    EXPECT_EQ(plugin.threshold(), 0.25);

    // Loaded, then deactivated and activated again: still applied.
    ASSERT_TRUE(plugin.load(stateOf(5.0f)));
    plugin.deactivate();
    ASSERT_TRUE(plugin.activate());
    Buffers after(shape.channels, 16, 5.0f);
    plugin.process(after.inputs(), after.outputs(), 16);
    EXPECT_EQ(firstDifference(after.out[0], moduleOutput(after.in[0], 5.0f)), -1);
}

// All six set (by flush), saved, and restored in a new plug-in, whose
// values and samples are those of the chain at them.
TEST_P(ClapState, ARoundTripKeepsAllSixAndTheirSamples) {
    const PluginShape shape = GetParam();
    const Values values = {0.7071f, 7.5f, -4.25f, 62.5f, 2.0f, 0.0f};
    Plugin first(file, shape);
    ASSERT_TRUE(first.ok());
    setByFlush(first, values);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(first.save(saved));
    EXPECT_EQ(saved, stateOf(values));
    for (size_t chunk : {size_t{0}, size_t{3}}) {
        Plugin second(file, shape);
        ASSERT_TRUE(second.ok());
        ASSERT_TRUE(second.load(saved, chunk));
        for (uint32_t id = 0; id < kParameterCount; ++id) EXPECT_EQ(second.value(id), static_cast<double>(values.get(id)));
        ASSERT_TRUE(second.activate());
        const Signals input = program(shape.channels, 1500);
        const Signals got = runThrough(second, input, {}, 500);
        const Signals want = chainOutput(input, values);
        for (size_t c = 0; c < got.size(); ++c) EXPECT_EQ(firstDifference(got[c], want[c]), -1) << chunk;
    }
}

// States of all six, loaded over other values: accepted ones give their
// values (continuous ones held to their ranges), refused ones change
// nothing; the state saved then holds what the plug-in has.
TEST_P(ClapState, StatesOfAllSixAreTakenOrRefusedWhole) {
    for (const FullStateCase& c : fullStateCases()) {
        SCOPED_TRACE(c.name);
        Plugin plugin(file, GetParam());
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, kValuesBefore);
        EXPECT_EQ(plugin.load(c.bytes), c.accepted);
        for (uint32_t id = 0; id < kParameterCount; ++id) EXPECT_EQ(plugin.value(id), static_cast<double>(c.values.get(id)));
        std::vector<uint8_t> saved;
        ASSERT_TRUE(plugin.save(saved));
        EXPECT_EQ(saved, stateOf(c.values));
    }
}

// A session saved with 1.1.0 holds the threshold alone: it loads as Exact
// with every other parameter at its default, whatever they were, and sounds
// as it did then: the module's own samples.
TEST_P(ClapState, A110StateLoadsAsExactWithTheDefaultsAndItsSound) {
    const PluginShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    setByFlush(plugin, kValuesBefore);
    ASSERT_TRUE(plugin.activate());
    ASSERT_TRUE(plugin.load(stateOf(0.3f)));
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        EXPECT_EQ(plugin.value(id), static_cast<double>(Values{0.3f}.get(id))) << id;
    }
    // Restarted, as a host restarts a plug-in whose latency changed, then run.
    plugin.deactivate();
    ASSERT_TRUE(plugin.activate());
    EXPECT_EQ(plugin.latency(), 0u);
    Buffers buffers(shape.channels, 1000, 0.3f);
    ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 1000), CLAP_PROCESS_CONTINUE);
    for (size_t c = 0; c < buffers.in.size(); ++c) {
        EXPECT_EQ(firstDifference(buffers.out[c], moduleOutput(buffers.in[c], 0.3f)), -1) << "channel " << c;
    }
}

// The threshold at 3 (by flush), then one state loaded: any changed value asks
// for exactly one rescan of the values, active or not; the same value or a
// refused state asks for none.
TEST_P(ClapState, ALoadThatChangesAValueAsksTheHostToRescanTheValues) {
    struct Case {
        const char* name;
        bool active;
        std::vector<uint8_t> state;
        bool rescanned;
        double after;  // the value the host reads then
    };
    std::vector<uint8_t> notOurs = stateOf(2.0f, 2);
    const Case cases[] = {
        {"inactive, changed", false, stateOf(2.0f), true, 2.0},
        {"active, changed", true, stateOf(2.0f), true, 2.0},
        {"inactive, held to the range: changed", false, stateOf(50.0f), true, 10.0},
        {"inactive, the same", false, stateOf(3.0f), false, 3.0},
        {"active, the same", true, stateOf(3.0f), false, 3.0},
        {"inactive, refused", false, notOurs, false, 3.0},
        {"active, refused", true, notOurs, false, 3.0},
        {"inactive, all six, Mix alone changed", false, stateOf(Values{3.0f}.set(kMix, 50.0f)), true, 3.0},
        {"active, all six, Bypass alone changed", true, stateOf(Values{3.0f}.set(kBypass, 1.0f)), true, 3.0},
        {"active, all six, the same", true, stateOf(Values{3.0f}), false, 3.0},
    };
    for (bool offersThreadCheck : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (offersThreadCheck ? ", with thread check" : ""));
            RecordingHost host;
            host.offersThreadCheck = offersThreadCheck;
            Plugin plugin(file, GetParam(), host.record());
            ASSERT_TRUE(plugin.ok());
            EventList set;
            set.add(0, 3.0);
            plugin.flush(set);
            if (c.active) {
                ASSERT_TRUE(plugin.activate());
            }
            plugin.load(c.state);
            EXPECT_EQ(host.rescans, c.rescanned ? std::vector<clap_param_rescan_flags>{CLAP_PARAM_RESCAN_VALUES}
                                                : std::vector<clap_param_rescan_flags>{});
            EXPECT_EQ(host.callbacks, 0);
            EXPECT_EQ(plugin.threshold(), c.after);
            plugin.plugin()->on_main_thread(plugin.plugin());
            EXPECT_EQ(host.rescans.size(), c.rescanned ? 1u : 0u);
        }
    }
}

// A host whose thread check says the load came on another thread: the
// plug-in asks for a callback and rescans from on_main_thread, once.
TEST_P(ClapState, ALoadOffTheMainThreadRescansFromTheMainThreadsCallback) {
    RecordingHost host;
    host.offersThreadCheck = true;
    Plugin plugin(file, GetParam(), host.record());
    ASSERT_TRUE(plugin.ok());
    host.onMainThread = false;
    ASSERT_TRUE(plugin.load(stateOf(2.0f)));
    ASSERT_TRUE(plugin.load(stateOf(4.0f)));
    EXPECT_TRUE(host.rescans.empty());
    EXPECT_GE(host.callbacks, 1);
    host.onMainThread = true;
    plugin.plugin()->on_main_thread(plugin.plugin());
    EXPECT_EQ(host.rescans, std::vector<clap_param_rescan_flags>{CLAP_PARAM_RESCAN_VALUES});
    EXPECT_EQ(host.rescansElsewhere, 0);
    EXPECT_EQ(plugin.threshold(), 4.0);
    plugin.plugin()->on_main_thread(plugin.plugin());  // nothing more waits
    EXPECT_EQ(host.rescans.size(), 1u);
}

}  // namespace
}  // namespace clap_test
