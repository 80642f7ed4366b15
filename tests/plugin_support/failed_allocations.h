// Each allocation the plug-in makes while being made and activated failed
// in turn, for any format's test host: a failure refuses the plug-in or its
// activation, and leaks nothing; with none failed it runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "allocation_counter.h"
#include "samples.h"

namespace plugin_test {

// `File` and `Shape` as the format's test host has them; `Plugin` made of
// both, with ok(), activate() and process(inputs, outputs, frames).
template <class Plugin, class File, class Shape>
void expectFailedAllocationsRefusedAndLeakingNothing(const File& file, const Shape& shape) {
    for (int64_t succeeding = 0;; ++succeeding) {
        hardening::resetHeapTally();
        hardening::failLibraryAllocationAfter(succeeding);
        bool failed = false;
        {
            Plugin plugin(file, shape);
            const bool active = plugin.ok() && plugin.activate();
            failed = hardening::libraryAllocationFailed();
            hardening::failLibraryAllocationAfter(-1);
            if (failed) {
                EXPECT_FALSE(active) << "allocation " << succeeding << " failed";
            } else {
                ASSERT_TRUE(active);
                ASSERT_GT(succeeding, 1);
                Buffers buffers(shape.channels, 100);
                plugin.process(buffers.inputs(), buffers.outputs(), 100);
                EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.5f)), -1);
            }
        }
        EXPECT_EQ(hardening::heapTally().libraryBytesHeld, 0) << "after failing allocation " << succeeding;
        if (!failed) break;
    }
}

}  // namespace plugin_test
