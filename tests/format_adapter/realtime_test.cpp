// run is real-time code: at every Quality, through every parameter's move
// and a Quality change, in place and not, nothing is allocated. The
// process's allocator is replaced (tests/hardening/allocation_counter.*),
// which glibc allows: native builds only. (That the plug-ins take no lock
// anywhere is checked on their files: realtime.no_lock_in_*_plugin.)
#include "adapter_fixture.h"
#include "allocation_counter.h"

namespace adapter_test {
namespace {

using vorlix_adapter::BlockRun;

TEST(CoreRealtime, NothingIsAllocatedWhileRunning) {
    SaturatorCore core(2);
    open(core, 512);
    std::vector<Signal> signals = {sine(300.0, 0.9, 512), sine(500.0, 0.9, 512)};
    const float* in[2] = {signals[0].data(), signals[1].data()};
    float* out[2] = {signals[0].data(), signals[1].data()};
    hardening::resetHeapTally();
    for (int quality = 0; quality < 4; ++quality) {
        for (int block = 0; block < 40; ++block) {
            BlockRun run(core, in, out, 512);
            run.change(0, vorlix_adapter::kQuality, quality);
            run.change(17, vorlix_adapter::kDrive, block % 2 == 0 ? 6.0 : -6.0);
            run.change(100, vorlix_adapter::kThreshold, block % 3 == 0 ? 0.3 : 0.6);
            run.change(200, vorlix_adapter::kMix, block % 5 == 0 ? 50.0 : 100.0);
            run.change(300, vorlix_adapter::kOutput, -3.0);
            run.change(400, vorlix_adapter::kBypass, block == 20 ? 1.0 : 0.0);
            run.finish();
        }
    }
    core.reset();
    core.run(in, out, 0, 512);
    const hardening::HeapTally tally = hardening::heapTally();
    EXPECT_EQ(tally.allNews, 0);
    if (hardening::mallocCounted()) {
        EXPECT_EQ(tally.allMallocs, 0);
    }
}

TEST(CoreRealtime, AFailedAllocationInOpenRefusesAndHoldsNothing) {
    ASSERT_TRUE(hardening::watchLibraryAt(reinterpret_cast<const void*>(&vorlix_adapter::heldToRange)));
    bool opened = false;
    for (int64_t succeeding = 0; succeeding < 300 && !opened; ++succeeding) {
        SaturatorCore core(2);
        const int64_t held = hardening::heapTally().libraryBytesHeld;
        hardening::failLibraryAllocationAfter(succeeding);
        opened = core.open(kRate, 1024);
        const bool failed = hardening::libraryAllocationFailed();
        hardening::failLibraryAllocationAfter(-1);
        ASSERT_NE(opened, failed) << "after " << succeeding;
        if (!opened) {
            EXPECT_FALSE(core.isOpen());
            EXPECT_EQ(hardening::heapTally().libraryBytesHeld, held) << "after " << succeeding;
        }
    }
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace adapter_test
