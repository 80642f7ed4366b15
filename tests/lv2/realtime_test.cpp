// run is real-time code: across runs of every size, in place and not, at
// every sort of threshold, at every Quality and through the changes between
// them and every other control's, nothing in the process allocates. What the
// plug-in allocates it allocates while instantiating, and a failure there
// refuses the instance and leaks nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "allocation_counter.h"
#include "plugin_rig.h"

namespace lv2_test {
namespace {

// Each test runs once per PluginShape in kPlugins and drives a PluginInstance on the buffers of a
// PluginRig while the hardening tally counts what the heap is asked for. The order matters in the
// first two tests: create, connect, activate, watch the library through its run entry, and reset
// the tally last, so that setting up stays out of the count. The third test turns this round and
// makes the library's allocations fail one by one during instantiation, until an instantiation
// gets through.
class RealTime : public ::testing::TestWithParam<PluginShape> {};
INSTANTIATE_TEST_SUITE_P(Bundle, RealTime, ::testing::ValuesIn(kPlugins));

TEST_P(RealTime, RunAllocatesNothing) {
    const PluginShape shape = GetParam();
    PluginInstance instance(shape.uri, 44100.0);
    ASSERT_TRUE(instance.ok());
    PluginRig rig(shape, 4096);
    rig.connect(instance);
    instance.activate();
    ASSERT_TRUE(hardening::watchLibraryAt(instance.runEntry()));
    // Only 0.5 lies in the port's range; zero, a negative, NaN and a huge value take the ways that
    // hold a request to it.
    const float thresholds[] = {0.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f};
    const uint32_t sizes[] = {1, 2, 17, 256, 257, 4096};

    hardening::resetHeapTally();
    for (float threshold : thresholds) {
        // Assigning the vector's own size reuses its storage, so the test allocates nothing while
        // counting and the connected pointer stays good.
        rig.thresholds.assign(rig.thresholds.size(), threshold);
        for (uint32_t frames : sizes) instance.run(frames);
        instance.connect(outputPort(shape, 0), rig.inputs[0].data());  // in place
        for (uint32_t frames : sizes) instance.run(frames);
        instance.connect(outputPort(shape, 0), rig.outputs[0].data());
    }
    // Copied before the expectations, since a failing one builds its message on the heap.
    const hardening::HeapTally tally = hardening::heapTally();
    EXPECT_EQ(tally.allNews, 0);
    EXPECT_EQ(tally.libraryNews, 0);
    if (hardening::mallocCounted()) {
        EXPECT_EQ(tally.allMallocs, 0);
    }
}

TEST_P(RealTime, RunAllocatesNothingAtAnyQualityNorWhileItChanges) {
    const PluginShape shape = GetParam();
    PluginInstance instance(shape.uri, 48000.0);
    ASSERT_TRUE(instance.ok());
    PluginRig rig(shape, 4096);
    for (auto& input : rig.inputs) {
        for (size_t k = 0; k < input.size(); ++k) input[k] = 0.8f * static_cast<float>(std::sin(0.05 * static_cast<double>(k)));
    }
    rig.connect(instance);
    // Indexed by Control, and read through the connected ports, so writing an entry is all it
    // takes to change a control before the next run.
    float controls[kLatency + 1] = {0.5f, 0.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f};
    for (uint32_t c = kDrive; c <= kLatency; ++c) instance.connect(controlPort(shape, static_cast<Control>(c)), &controls[c]);
    instance.activate();
    ASSERT_TRUE(hardening::watchLibraryAt(instance.runEntry()));
    const uint32_t sizes[] = {1, 17, 256, 257, 4096};

    hardening::resetHeapTally();
    // Steps up one by one, then jumps 3 to 0, 0 to 3 and 3 to 1.
    for (float quality : {0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 3.0f, 1.0f}) {
        controls[kQuality] = quality;
        for (uint32_t frames : sizes) {
            // Drive flips from 17 to 256 frames, again at 257 and at 4096; the mix drops from 257
            // on, and 257 is the one disabled run.
            controls[kDrive] = frames % 2 == 0 ? 6.0f : -6.0f;
            controls[kMix] = frames > 256 ? 50.0f : 100.0f;
            controls[kEnabled] = frames == 257 ? 0.0f : 1.0f;
            instance.run(frames);
        }
    }
    // Still counted: the tally is read only after this restart.
    instance.deactivate();
    instance.activate();
    instance.run(4096);
    const hardening::HeapTally tally = hardening::heapTally();
    EXPECT_EQ(tally.allNews, 0);
    EXPECT_EQ(tally.libraryNews, 0);
    if (hardening::mallocCounted()) {
        EXPECT_EQ(tally.allMallocs, 0);
    }
}

TEST_P(RealTime, AFailedAllocationRefusesTheInstanceAndLeaksNothing) {
    const PluginShape shape = GetParam();
    PluginInstance loaded(shape.uri, 44100.0);  // keeps the object loaded to watch it
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(hardening::watchLibraryAt(loaded.runEntry()));
    // With three allocations in an instantiation, passes 0, 1 and 2 each fail one, and pass 3
    // succeeds and ends the loop.
    for (int64_t succeeding = 0;; ++succeeding) {
        hardening::resetHeapTally();
        hardening::failLibraryAllocationAfter(succeeding);
        bool failed = false;
        {
            PluginInstance instance(shape.uri, 44100.0);
            failed = hardening::libraryAllocationFailed();
            hardening::failLibraryAllocationAfter(-1);
            if (failed) {
                EXPECT_FALSE(instance.ok()) << "allocation " << succeeding << " failed";
            } else {
                ASSERT_TRUE(instance.ok());
                // The counter saw them all: one of them failing was tried.
                ASSERT_GT(succeeding, 1);
                EXPECT_EQ(hardening::heapTally().libraryNews, succeeding);
                PluginRig rig(shape, 100);
                rig.connect(instance);
                instance.activate();
                instance.run(100);
                EXPECT_EQ(rig.mismatch(0.5f, 100), "");
            }
        }
        // The instance died with the inner block, so bytes still held here were leaked.
        EXPECT_EQ(hardening::heapTally().libraryBytesHeld, 0) << "after failing allocation " << succeeding;
        if (!failed) break;
    }
}

}  // namespace
}  // namespace lv2_test
