// The threshold saved and restored through IComponent's state: a round trip
// keeps it exactly, a state that is not one of ours is refused and changes
// nothing, a threshold out of range is held to it, a state loaded while
// active is applied on the next block and reported to the host, the
// controller follows a component state, states loaded while the audio
// thread runs land on whole blocks, and a state saved holds the threshold
// the host set last, by whichever way.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "vst3_test.h"

namespace vst3_test {
namespace {

class Vst3State : public ::testing::TestWithParam<ClassShape> {
protected:
    Vst3File file;
};
INSTANTIATE_TEST_SUITE_P(Bundle, Vst3State, ::testing::ValuesIn(kClasses));

// The processor's threshold set as a host sets it: a point at frame 0.
void setThreshold(Plugin& plugin, double threshold) {
    ParameterChanges changes;
    changes.add(0, positionOf(threshold));
    plugin.process(nullptr, nullptr, 0, &changes, nullptr, false);
}

TEST_P(Vst3State, ARoundTripKeepsTheThresholdAndItsSamples) {
    Plugin first(file, GetParam());
    ASSERT_TRUE(first.ok());
    setThreshold(first, 0.3);
    std::vector<uint8_t> saved;
    ASSERT_EQ(first.save(saved), kOk);
    EXPECT_EQ(saved, stateOf(Values{0.3f}));
    std::vector<uint8_t> inPieces;
    ASSERT_EQ(first.save(inPieces, 5), kOk);  // a stream taking a few bytes per call
    EXPECT_EQ(inPieces, saved);

    for (size_t chunk : {size_t{0}, size_t{1}, size_t{5}}) {
        Plugin second(file, GetParam());
        ASSERT_TRUE(second.ok());
        ASSERT_EQ(second.load(saved, chunk), kOk) << chunk;
        EXPECT_EQ(second.threshold(), 0.3f);
        ASSERT_TRUE(second.activate());
        Buffers buffers(GetParam().channels, 100);
        second.process(buffers.inputs(), buffers.outputs(), 100);
        for (size_t c = 0; c < buffers.in.size(); ++c) {
            EXPECT_EQ(firstDifference(buffers.out[c], moduleOutput(buffers.in[c], 0.3f)), -1) << chunk;
        }
    }
}

TEST_P(Vst3State, StatesNotOfOursAreRefusedAndThresholdsOutOfRangeHeld) {
    for (const StateCase& c : stateCases()) {
        Plugin plugin(file, GetParam());
        ASSERT_TRUE(plugin.ok());
        setThreshold(plugin, 3.0);
        EXPECT_EQ(plugin.load(c.bytes) == kOk, c.accepted) << c.name;
        EXPECT_EQ(plugin.threshold(), c.threshold) << c.name;
        std::vector<uint8_t> saved;
        ASSERT_EQ(plugin.save(saved), kOk);
        EXPECT_EQ(saved, stateOf(Values{c.threshold})) << c.name;
        // The processor runs at it from the next block.
        ASSERT_TRUE(plugin.activate());
        Buffers buffers(GetParam().channels, 50, 3.0f);
        plugin.process(buffers.inputs(), buffers.outputs(), 50);
        EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], c.threshold)), -1) << c.name;
    }
}

TEST_P(Vst3State, TheControllerFollowsAComponentStateAndRefusesOthers) {
    for (const StateCase& c : stateCases()) {
        Plugin plugin(file, GetParam());
        ASSERT_TRUE(plugin.ok());
        ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, 0, positionOf(3.0)), kOk);
        EXPECT_EQ(plugin.followState(c.bytes) == kOk, c.accepted) << c.name;
        const double shown = plugin.e()->get_parameter_normalised(plugin.controller, 0);
        EXPECT_EQ(plugin.e()->normalised_parameter_to_plain(plugin.controller, 0, shown), static_cast<double>(c.threshold))
            << c.name;
    }
}

TEST_P(Vst3State, StreamsThatFailAreRefused) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    EXPECT_NE(plugin.load(stateOf(2.0f), 0, true), kOk);
    EXPECT_EQ(plugin.threshold(), 0.5f);
    std::vector<uint8_t> saved;
    EXPECT_NE(plugin.save(saved, 0, true), kOk);
    EXPECT_NE(plugin.c()->set_state(plugin.component, nullptr), kOk);
    EXPECT_NE(plugin.c()->get_state(plugin.component, nullptr), kOk);
    EXPECT_NE(plugin.e()->set_component_state(plugin.controller, nullptr), kOk);
    // The controller keeps nothing of its own.
    EXPECT_EQ(plugin.e()->get_state(plugin.controller, nullptr), kOk);
    EXPECT_EQ(plugin.e()->set_state(plugin.controller, nullptr), kOk);
}

TEST_P(Vst3State, AStateLoadedWhileActiveIsAppliedOnTheNextBlockAndReported) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers first(shape.channels, 64);
    plugin.process(first.inputs(), first.outputs(), 64);
    ASSERT_EQ(plugin.load(stateOf(2.0f)), kOk);
    EXPECT_EQ(plugin.threshold(), 2.0f);  // as the host will save it

    // The state first, then the block's own point at frame 40.
    Buffers next(shape.channels, 64, 2.0f);
    ParameterChanges changes;
    changes.add(40, positionOf(0.25));
    ParameterChanges reported;
    plugin.process(next.inputs(), next.outputs(), 64, &changes, &reported);
    for (size_t c = 0; c < next.in.size(); ++c) {
        EXPECT_EQ(firstDifference(next.out[c], moduleOutput(next.in[c], {{0, 40, 2.0f}, {40, 64, 0.25f}})), -1)
            << "channel " << c;
    }
    const auto points = reported.points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].first, 0);
    EXPECT_NEAR(points[0].second, positionOf(2.0), 1e-12);
    EXPECT_EQ(plugin.threshold(), 0.25f);

    // Nothing more to report on the block after.
    ParameterChanges quiet;
    plugin.process(next.inputs(), next.outputs(), 64, nullptr, &quiet);
    EXPECT_EQ(quiet.queueCount(), 0);

    // Loaded, then deactivated and activated again: still applied.
    ASSERT_EQ(plugin.load(stateOf(5.0f)), kOk);
    plugin.deactivate();
    ASSERT_TRUE(plugin.activate());
    Buffers after(shape.channels, 16, 5.0f);
    plugin.process(after.inputs(), after.outputs(), 16);
    EXPECT_EQ(firstDifference(after.out[0], moduleOutput(after.in[0], 5.0f)), -1);
}

// The host's main thread loads states and saves them while its audio thread
// runs blocks: each block runs whole at one threshold, the one before or a
// loaded one, and the thread sanitizer build sees no race.
TEST_P(Vst3State, StatesLoadedWhileTheAudioThreadRunsLandOnWholeBlocks) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    const float thresholds[] = {0.5f, 1.0f, 2.0f};
    Buffers buffers(shape.channels, 64, 2.0f);
    std::vector<std::vector<float>> wants;
    for (float threshold : thresholds) wants.push_back(moduleOutput(buffers.in[0], threshold));
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<int> mixed{0};
    std::thread audio([&] {
        while (!done.load() || blocks.load() < 500) {
            plugin.process(buffers.inputs(), buffers.outputs(), 64);
            bool whole = false;
            for (const auto& want : wants) whole = whole || firstDifference(buffers.out[0], want) == -1;
            if (!whole) mixed.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    for (int k = 0; k < 2000; ++k) {
        const float threshold = thresholds[1 + k % 2];
        EXPECT_EQ(plugin.load(stateOf(threshold)), kOk);  // no ASSERT: the audio thread must be joined
        const float saved = plugin.threshold();
        EXPECT_TRUE(saved == 1.0f || saved == 2.0f) << saved;
        plugin.e()->get_parameter_normalised(plugin.controller, 0);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << blocks.load() << " blocks";
}

// What a host does, in order, to an active instance: set the edit
// controller, run a block with a point at its first frame or with none,
// load a state. The state saved then holds the last threshold set, while
// the audio runs a value only from the block that carries it (a block after
// the steps, with no points, shows at which); an instance restored from the
// state runs at the state's.
struct Step {
    enum Kind { controller, block, quietBlock, load } kind;
    float threshold;
};
struct LatestCase {
    const char* name;
    std::vector<Step> steps;
    float saved, running;
};

const LatestCase kLatestCases[] = {
    {"the controller alone", {{Step::controller, 0.3f}}, 0.3f, 0.5f},
    {"the controller, then a block without its point", {{Step::controller, 0.3f}, {Step::quietBlock, 0}}, 0.3f,
     0.5f},
    {"the controller, then the block carrying it", {{Step::controller, 0.3f}, {Step::block, 0.3f}}, 0.3f, 0.3f},
    {"the controller, then a block's own point", {{Step::controller, 0.3f}, {Step::block, 2.0f}}, 2.0f, 2.0f},
    {"a block's point, then the controller", {{Step::block, 2.0f}, {Step::controller, 0.3f}}, 0.3f, 2.0f},
    {"a block's point, then a block without", {{Step::block, 2.0f}, {Step::quietBlock, 0}}, 2.0f, 2.0f},
    {"a state, then the controller", {{Step::load, 4.0f}, {Step::controller, 0.3f}}, 0.3f, 4.0f},
    {"the controller, then a state", {{Step::controller, 0.3f}, {Step::load, 4.0f}}, 4.0f, 4.0f},
    {"the controller twice", {{Step::controller, 0.3f}, {Step::controller, 7.0f}}, 7.0f, 0.5f},
};

TEST_P(Vst3State, AStateSavedHoldsTheThresholdTheHostSetLast) {
    const ClassShape shape = GetParam();
    for (const LatestCase& c : kLatestCases) {
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate());
        Buffers buffers(shape.channels, 64);
        for (const Step& step : c.steps) {
            ParameterChanges changes;
            switch (step.kind) {
            case Step::controller:
                ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, 0,
                                                                positionOf(static_cast<double>(step.threshold))),
                          kOk);
                break;
            case Step::block:
                changes.add(0, positionOf(static_cast<double>(step.threshold)));
                plugin.process(buffers.inputs(), buffers.outputs(), 64, &changes);
                break;
            case Step::quietBlock:
                plugin.process(buffers.inputs(), buffers.outputs(), 64);
                break;
            case Step::load:
                ASSERT_EQ(plugin.load(stateOf(step.threshold)), kOk);
                break;
            }
        }
        std::vector<uint8_t> saved;
        ASSERT_EQ(plugin.save(saved), kOk) << c.name;
        EXPECT_EQ(saved, stateOf(Values{c.saved})) << c.name;
        Buffers after(shape.channels, 64, 2.0f);
        plugin.process(after.inputs(), after.outputs(), 64);
        for (size_t ch = 0; ch < after.in.size(); ++ch) {
            EXPECT_EQ(firstDifference(after.out[ch], moduleOutput(after.in[ch], c.running)), -1)
                << c.name << ", channel " << ch;
        }

        Plugin restored(file, shape);
        ASSERT_TRUE(restored.ok());
        ASSERT_EQ(restored.load(saved), kOk);
        ASSERT_TRUE(restored.activate());
        restored.process(after.inputs(), after.outputs(), 64);
        for (size_t ch = 0; ch < after.in.size(); ++ch) {
            EXPECT_EQ(firstDifference(after.out[ch], moduleOutput(after.in[ch], c.saved)), -1)
                << c.name << ", restored, channel " << ch;
        }
    }
}

// What a host does to each parameter, step by step, by the controller, by
// a block's points or by a state: after each step the state holds, of every
// parameter, the value the host set last.
TEST_P(Vst3State, AStateSavedHoldsEveryParametersValueTheHostSetLast) {
    const ClassShape shape = GetParam();
    struct HostStep {
        enum Kind { controller, block, load, load110 } kind;
        std::vector<std::pair<uint32_t, float>> values;  // for load110, the threshold alone
        Values saved;
    };
    const Values loaded = {1.0f, 12.0f, -6.0f, 20.0f, 2.0f, 1.0f};
    const HostStep steps[] = {
        {HostStep::controller, {{kDrive, 6.0f}}, {0.5f, 6.0f, 0.0f, 100.0f, 0.0f, 0.0f}},
        {HostStep::block, {{kMix, 40.0f}}, {0.5f, 6.0f, 0.0f, 40.0f, 0.0f, 0.0f}},
        {HostStep::block, {{kDrive, -3.0f}}, {0.5f, -3.0f, 0.0f, 40.0f, 0.0f, 0.0f}},
        {HostStep::load, {}, loaded},
        {HostStep::controller, {{kQuality, 3.0f}}, {1.0f, 12.0f, -6.0f, 20.0f, 3.0f, 1.0f}},
        {HostStep::controller, {{kBypass, 0.0f}}, {1.0f, 12.0f, -6.0f, 20.0f, 3.0f, 0.0f}},
        {HostStep::block, {{kOutput, 6.0f}, {kThreshold, 2.0f}}, {2.0f, 12.0f, 6.0f, 20.0f, 3.0f, 0.0f}},
        {HostStep::load110, {{kThreshold, 0.25f}}, Values{0.25f}},
    };
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 64);
    int k = 0;
    for (const HostStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << k++);
        ParameterChanges changes;
        switch (step.kind) {
            case HostStep::controller:
                for (const auto& v : step.values) {
                    ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, v.first, positionOf(v.first, v.second)),
                              kOk);
                }
                break;
            case HostStep::block:
                for (const auto& v : step.values) changes.add(0, positionOf(v.first, v.second), v.first);
                ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 64, &changes), kOk);
                break;
            case HostStep::load:
                ASSERT_EQ(plugin.load(stateOf(loaded)), kOk);
                break;
            case HostStep::load110:
                ASSERT_EQ(plugin.load(stateOf(step.values[0].second)), kOk);
                break;
        }
        std::vector<uint8_t> saved;
        ASSERT_EQ(plugin.save(saved), kOk);
        EXPECT_EQ(saved, stateOf(step.saved));
        plugin.process(buffers.inputs(), buffers.outputs(), 64);
    }
}

// All six through the state, and an instance restored from it: its values,
// its controller's and its samples are those of the chain at them.
TEST_P(Vst3State, ARoundTripKeepsAllSixAndTheirSamples) {
    const ClassShape shape = GetParam();
    const Values values = {0.7071f, 7.5f, -4.25f, 62.5f, 2.0f, 0.0f};
    Plugin first(file, shape);
    ASSERT_TRUE(first.ok());
    setByPoints(first, values);
    std::vector<uint8_t> saved;
    ASSERT_EQ(first.save(saved), kOk);
    EXPECT_EQ(saved, stateOf(values));
    Plugin second(file, shape);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second.load(saved, 3), kOk);
    ASSERT_EQ(second.followState(saved), kOk);
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        EXPECT_EQ(second.saved(id), values.get(id)) << id;
        EXPECT_NEAR(second.e()->get_parameter_normalised(second.controller, id), positionOf(id, values.get(id)), 1e-12) << id;
    }
    ASSERT_TRUE(second.activate());
    const Signals input = program(shape.channels, 1500);
    const Signals got = runThrough(second, input, {}, 500);
    const Signals want = chainOutput(input, values);
    for (size_t c = 0; c < got.size(); ++c) EXPECT_EQ(firstDifference(got[c], want[c]), -1) << "channel " << c;
}

// States of all six loaded over other values, by the component and by the
// controller: accepted ones give their values (continuous ones held to
// their ranges), refused ones change nothing.
TEST_P(Vst3State, StatesOfAllSixAreTakenOrRefusedWhole) {
    for (const FullStateCase& c : fullStateCases()) {
        SCOPED_TRACE(c.name);
        Plugin plugin(file, GetParam());
        ASSERT_TRUE(plugin.ok());
        for (uint32_t id = 0; id < kParameterCount; ++id) {
            ASSERT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, id, positionOf(id, kValuesBefore.get(id))),
                      kOk);
        }
        EXPECT_EQ(plugin.load(c.bytes) == kOk, c.accepted);
        EXPECT_EQ(plugin.followState(c.bytes) == kOk, c.accepted);
        std::vector<uint8_t> saved;
        ASSERT_EQ(plugin.save(saved), kOk);
        EXPECT_EQ(saved, stateOf(c.values));
        for (uint32_t id = 0; id < kParameterCount; ++id) {
            const double shown = plugin.e()->get_parameter_normalised(plugin.controller, id);
            EXPECT_EQ(plugin.e()->normalised_parameter_to_plain(plugin.controller, id, shown),
                      static_cast<double>(c.values.get(id)))
                << id;
        }
    }
}

// A session saved with 1.1.0 (12 bytes) loads as Exact with every other
// parameter at its default, and sounds as it did: the module's own samples.
TEST_P(Vst3State, A110StateLoadsAsExactWithTheDefaultsAndItsSound) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    setByPoints(plugin, kValuesBefore);
    ASSERT_EQ(plugin.load(stateOf(0.3f)), kOk);
    ASSERT_EQ(plugin.followState(stateOf(0.3f)), kOk);
    for (uint32_t id = 0; id < kParameterCount; ++id) EXPECT_EQ(plugin.saved(id), Values{0.3f}.get(id)) << id;
    EXPECT_EQ(plugin.latency(), 0u);
    // Restarted, as a host restarts an instance whose latency changed.
    plugin.deactivate();
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 1000, 0.3f);
    ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 1000), kOk);
    for (size_t c = 0; c < buffers.in.size(); ++c) {
        EXPECT_EQ(firstDifference(buffers.out[c], moduleOutput(buffers.in[c], 0.3f)), -1) << "channel " << c;
    }
}

}  // namespace
}  // namespace vst3_test
