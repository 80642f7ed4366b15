// process is real-time code: with automation points, states waiting to be
// applied and reported, in place and not, at every Quality and through a
// change of it and of every other parameter, nothing in it allocates. What the
// plug-in allocates it allocates while being made and activated; a failure
// there refuses the instance or its activation and leaks nothing.
#include <gtest/gtest.h>

#include <limits>

#include "allocation_counter.h"
#include "failed_allocations.h"
#include "vst3_test.h"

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

TEST_P(Vst3RealTime, NothingAllocatesAtEveryQualityNorThroughChangesOfEveryParameter) {
    const ClassShape shape = GetParam();
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(hardening::watchLibraryAt(file.someCode));
    for (float quality : {0.0f, 1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << "Quality " << quality);
        Plugin plugin(file, shape);
        ComponentHandler handler;
        ASSERT_TRUE(plugin.ok());
        ASSERT_EQ(plugin.setHandler(&handler), kOk);
        ASSERT_TRUE(plugin.activate());
        setByPoints(plugin, Values{}.set(kQuality, quality).set(kDrive, 6.0f));
        Buffers buffers(shape.channels, 4096);
        const float next = quality == 3.0f ? 0.0f : quality + 1.0f;
        ParameterChanges changes;
        changes.add(100, positionOf(0.25), kThreshold);
        changes.add(200, positionOf(kDrive, 18.0), kDrive);
        changes.add(300, positionOf(kOutput, -12.0), kOutput);
        changes.add(400, positionOf(kMix, 30.0), kMix);
        changes.add(500, positionOf(kQuality, next), kQuality);
        changes.add(3500, positionOf(kQuality, quality), kQuality);
        changes.add(600, 1.0, kBypass);
        changes.add(3000, 0.0, kBypass);
        ParameterChanges reported;
        plugin.process(buffers.inputs(), buffers.outputs(), 1, nullptr, &reported);  // first calls behind us
        hardening::resetHeapTally();
        for (uint32_t frames : {4096u, 17u, 1000u}) {
            ParameterChanges back;
            plugin.process(buffers.inputs(), buffers.outputs(), frames, &changes, &back);
            plugin.process(buffers.inputs(), buffers.inputs(), frames, nullptr, &back);  // in place
        }
        plugin.restartProcessing();
        ParameterChanges back;
        plugin.process(buffers.inputs(), buffers.outputs(), 4096, &changes, &back);
        EXPECT_EQ(hardening::heapTally().allNews, 0);
        EXPECT_EQ(hardening::heapTally().libraryNews, 0);
        if (hardening::mallocCounted()) {
            EXPECT_EQ(hardening::heapTally().allMallocs, 0);
        }
        // A state of another Quality waiting for the block.
        ASSERT_EQ(plugin.load(stateOf(Values{2.0f, -6.0f, 6.0f, 50.0f, next, 0.0f})), kOk);
        ParameterChanges report;
        hardening::resetHeapTally();
        plugin.process(buffers.inputs(), buffers.outputs(), 4096, nullptr, &report);
        EXPECT_EQ(hardening::heapTally().libraryNews, 0);
        EXPECT_EQ(hardening::heapTally().libraryMallocs, 0);
    }
}

TEST_P(Vst3RealTime, AFailedAllocationRefusesTheInstanceOrItsActivationAndLeaksNothing) {
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(hardening::watchLibraryAt(file.someCode));
    plugin_test::expectFailedAllocationsRefusedAndLeakingNothing<Plugin>(file, GetParam());
}

}  // namespace
}  // namespace vst3_test
