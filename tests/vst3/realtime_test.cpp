// process is real-time code: with automation points, states waiting to be
// applied and reported, in place and not, nothing in it allocates. What the
// plug-in allocates it allocates while being made and activated; a failure
// there refuses the instance or its activation and leaks nothing. Loading
// and freeing the bundle any number of times leaves nothing loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "allocation_counter.h"
#include "vst3_test_host.h"

namespace vst3_test {
namespace {

class Vst3RealTime : public ::testing::TestWithParam<ClassShape> {
protected:
    Vst3File file;
};
INSTANTIATE_TEST_SUITE_P(Bundle, Vst3RealTime, ::testing::ValuesIn(kClasses));

TEST_P(Vst3RealTime, ProcessAllocatesNothing) {
    const ClassShape shape = GetParam();
    ASSERT_TRUE(file.ok());
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    ASSERT_TRUE(hardening::watchLibraryAt(file.someCode));
    Buffers buffers(shape.channels, 4096);
    ParameterChanges changes;
    const double positions[] = {0.5, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 7.0, 0.9};
    for (uint32_t k = 0; k < 6; ++k) changes.add(k * 700, positions[k]);
    ParameterChanges reported;
    std::vector<uint8_t> state;
    ASSERT_EQ(plugin.save(state), kOk);
    plugin.process(buffers.inputs(), buffers.outputs(), 1, &changes, &reported);  // first calls behind us

    const uint32_t sizes[] = {0, 1, 2, 17, 256, 257, 4096};
    hardening::resetHeapTally();
    for (uint32_t frames : sizes) {
        plugin.process(buffers.inputs(), buffers.outputs(), frames, &changes, &reported);
        plugin.process(buffers.inputs(), buffers.inputs(), frames, &changes, &reported);  // in place
    }
    const hardening::HeapTally processing = hardening::heapTally();
    EXPECT_EQ(processing.allNews, 0);
    EXPECT_EQ(processing.libraryNews, 0);
    if (hardening::mallocCounted()) {
        EXPECT_EQ(processing.allMallocs, 0);
    }
    // A state waiting for the block (the load itself is the main thread's),
    // applied and reported there.
    ASSERT_EQ(plugin.load(state), kOk);
    ParameterChanges report;
    hardening::resetHeapTally();
    plugin.process(buffers.inputs(), buffers.outputs(), 256, &changes, &report);
    EXPECT_EQ(hardening::heapTally().allNews, 0);
    EXPECT_EQ(hardening::heapTally().libraryMallocs, 0);
    EXPECT_EQ(report.points().size(), 1u);
}

TEST_P(Vst3RealTime, AFailedAllocationRefusesTheInstanceOrItsActivationAndLeaksNothing) {
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(hardening::watchLibraryAt(file.someCode));
    for (int64_t succeeding = 0;; ++succeeding) {
        hardening::resetHeapTally();
        hardening::failLibraryAllocationAfter(succeeding);
        bool failed = false;
        {
            Plugin plugin(file, GetParam());
            const bool active = plugin.ok() && plugin.activate();
            failed = hardening::libraryAllocationFailed();
            hardening::failLibraryAllocationAfter(-1);
            if (failed) {
                EXPECT_FALSE(active) << "allocation " << succeeding << " failed";
            } else {
                ASSERT_TRUE(active);
                ASSERT_GT(succeeding, 1);
                Buffers buffers(GetParam().channels, 100);
                plugin.process(buffers.inputs(), buffers.outputs(), 100);
                EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.5f)), -1);
            }
        }
        EXPECT_EQ(hardening::heapTally().libraryBytesHeld, 0) << "after failing allocation " << succeeding;
        if (!failed) break;
    }
}

// The host's main thread loads states and saves them while its audio thread
// runs blocks: each block runs whole at one threshold, the one before or a
// loaded one, and the thread sanitizer build sees no race.
TEST_P(Vst3RealTime, StatesLoadedWhileTheAudioThreadRunsLandOnWholeBlocks) {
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
        ASSERT_EQ(plugin.load(stateOf(threshold)), kOk);
        const float saved = plugin.threshold();
        EXPECT_TRUE(saved == 1.0f || saved == 2.0f) << saved;
        plugin.e()->get_parameter_normalised(plugin.controller, 0);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << blocks.load() << " blocks";
}

TEST(Vst3Reload, LoadingAndFreeingManyTimesLeavesNothingLoaded) {
    for (int round = 0; round < 200; ++round) {
        {
            Vst3File file;
            ASSERT_TRUE(file.ok());
            Plugin plugin(file, kClasses[round % 2]);
            ASSERT_TRUE(plugin.ok());
            ASSERT_TRUE(plugin.activate());
            Buffers buffers(kClasses[round % 2].channels, 64);
            plugin.process(buffers.inputs(), buffers.outputs(), 64);
            ASSERT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.5f)), -1);
        }
        ASSERT_FALSE(SharedObject::isLoaded(VORLIX_VST3_BINARY)) << "still loaded after round " << round;
    }
}

}  // namespace
}  // namespace vst3_test
