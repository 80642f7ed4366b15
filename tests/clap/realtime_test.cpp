// process is real-time code: with threshold changes, states waiting to be
// applied, in place and not, at every Quality and through a change of it
// and of every other parameter, nothing in the process allocates. What the
// plug-in allocates it allocates while being made and activated; a failure
// there refuses the plug-in or its activation and leaks nothing.
#include <gtest/gtest.h>

#include <limits>

#include "allocation_counter.h"
#include "failed_allocations.h"
#include "clap_test.h"

namespace clap_test {
namespace {

class ClapRealTime : public ::testing::TestWithParam<PluginShape> {
protected:
    ClapFile file;
};
INSTANTIATE_TEST_SUITE_P(File, ClapRealTime, ::testing::ValuesIn(kPlugins));

TEST_P(ClapRealTime, ProcessAllocatesNothing) {
    const PluginShape shape = GetParam();
    ASSERT_TRUE(file.ok());
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    ASSERT_TRUE(hardening::watchLibraryAt(reinterpret_cast<const void*>(file.entry->init)));
    Buffers buffers(shape.channels, 4096);
    EventList events;
    const double values[] = {0.5, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e9, 2.0};
    for (uint32_t k = 0; k < 6; ++k) events.add(k * 700, values[k]);
    OutputEvents reported;
    std::vector<uint8_t> state;
    ASSERT_TRUE(plugin.save(state));
    plugin.process(buffers.inputs(), buffers.outputs(), 1, &events, &reported);  // first calls behind us

    const uint32_t sizes[] = {0, 1, 2, 17, 256, 257, 4096};
    hardening::resetHeapTally();
    for (uint32_t frames : sizes) {
        plugin.process(buffers.inputs(), buffers.outputs(), frames, &events, &reported);
        plugin.process(buffers.inputs(), buffers.inputs(), frames, &events, &reported);  // in place
    }
    const hardening::HeapTally processing = hardening::heapTally();
    EXPECT_EQ(processing.allNews, 0);
    EXPECT_EQ(processing.libraryNews, 0);
    if (hardening::mallocCounted()) {
        EXPECT_EQ(processing.allMallocs, 0);
    }
    // A state waiting for the block (the load itself is the main thread's).
    ASSERT_TRUE(plugin.load(state));
    hardening::resetHeapTally();
    plugin.process(buffers.inputs(), buffers.outputs(), 256, &events, &reported);
    EXPECT_EQ(hardening::heapTally().libraryNews, 0);
    EXPECT_EQ(hardening::heapTally().libraryMallocs, 0);
}

TEST_P(ClapRealTime, NothingAllocatesAtEveryQualityNorThroughChangesOfEveryParameter) {
    const PluginShape shape = GetParam();
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(hardening::watchLibraryAt(reinterpret_cast<const void*>(file.entry->init)));
    for (float quality : {0.0f, 1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        RecordingHost host;  // which counts the restarts asked for, allocating nothing
        Plugin plugin(file, shape, host.record());
        ASSERT_TRUE(plugin.ok());
        setByFlush(plugin, Values{}.set(kQuality, quality).set(kDrive, 6.0f));
        ASSERT_TRUE(plugin.activate());
        Buffers buffers(shape.channels, 4096);
        // Every parameter moving, Quality through each of its steps.
        EventList events;
        const float next = quality == 3.0f ? 0.0f : quality + 1.0f;
        events.add(100, 0.25, kThreshold);
        events.add(200, 18.0, kDrive);
        events.add(300, -12.0, kOutput);
        events.add(400, 30.0, kMix);
        events.add(500, static_cast<double>(next), kQuality);
        events.add(600, 1.0, kBypass);
        events.add(3000, 0.0, kBypass);
        events.add(3500, static_cast<double>(quality), kQuality);
        std::vector<uint8_t> other = stateOf(Values{2.0f, -6.0f, 6.0f, 50.0f, next, 0.0f});
        OutputEvents reported;
        plugin.process(buffers.inputs(), buffers.outputs(), 1, nullptr, &reported);  // first calls behind us
        hardening::resetHeapTally();
        for (uint32_t frames : {4096u, 17u, 1000u}) {
            plugin.process(buffers.inputs(), buffers.outputs(), frames, &events, &reported);
            plugin.process(buffers.inputs(), buffers.inputs(), frames, nullptr, &reported);  // in place
            reported.clear();
        }
        plugin.reset();
        plugin.process(buffers.inputs(), buffers.outputs(), 4096, &events, &reported);
        EXPECT_EQ(hardening::heapTally().allNews, 0);
        EXPECT_EQ(hardening::heapTally().libraryNews, 0);
        if (hardening::mallocCounted()) {
            EXPECT_EQ(hardening::heapTally().allMallocs, 0);
        }
        // A state of another Quality waiting for the block.
        ASSERT_TRUE(plugin.load(other));
        hardening::resetHeapTally();
        plugin.process(buffers.inputs(), buffers.outputs(), 4096, nullptr, &reported);
        EXPECT_EQ(hardening::heapTally().libraryNews, 0);
        EXPECT_EQ(hardening::heapTally().libraryMallocs, 0);
        EXPECT_GE(host.restarts, 1);
    }
}

TEST_P(ClapRealTime, AFailedAllocationRefusesThePluginOrItsActivationAndLeaksNothing) {
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(hardening::watchLibraryAt(reinterpret_cast<const void*>(file.entry->init)));
    plugin_test::expectFailedAllocationsRefusedAndLeakingNothing<Plugin>(file, GetParam());
}

}  // namespace
}  // namespace clap_test
