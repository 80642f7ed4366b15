// No allocation in up(), down() or reset(), and a failed allocation in
// prepare() leaves nothing held (native builds: the counter replaces the
// process's allocator, tests/hardening/allocation_counter.h). The
// oversampler is linked into this program, so the program's own image is
// what the counter watches.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_counter.h"
#include "oversampler.h"

namespace vorlix_oversampling::test {
namespace {

class Realtime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hardening::watchLibraryAt(reinterpret_cast<const void*>(&Oversampler::latencyOf)));
    }
    void TearDown() override { hardening::failLibraryAllocationAfter(-1); }
};

TEST_F(Realtime, UpDownAndResetAllocateNothing) {
    for (int factor : {1, 2, 4, 8}) {
        Oversampler o;
        ASSERT_TRUE(o.prepare(factor, 4096));
        std::vector<float> in(4096, 0.25f), high(4096 * 8), out(4096);
        hardening::resetHeapTally();
        for (uint32_t frames : {1u, 64u, 255u, 256u, 257u, 4096u}) {
            o.up(in.data(), high.data(), frames);
            o.down(high.data(), out.data(), frames);
        }
        o.reset();
        const hardening::HeapTally t = hardening::heapTally();
        EXPECT_EQ(t.allNews, 0) << factor;
        EXPECT_EQ(t.allMallocs, 0) << factor;
    }
}

TEST_F(Realtime, AFailedAllocationLeavesItUnprepared) {
    for (int factor : {2, 4, 8}) {
        Oversampler o;
        ASSERT_TRUE(o.prepare(factor, 64));
        hardening::failLibraryAllocationAfter(0);
        EXPECT_FALSE(o.prepare(factor, 64)) << factor;
        EXPECT_TRUE(hardening::libraryAllocationFailed());
        EXPECT_EQ(o.factor(), 0);
        EXPECT_EQ(o.latency(), 0u);
        hardening::failLibraryAllocationAfter(-1);
        EXPECT_TRUE(o.prepare(factor, 64)) << factor;
    }
}

}  // namespace
}  // namespace vorlix_oversampling::test
