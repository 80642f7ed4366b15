// Nothing is allocated while running, also when Quality changes; and a
// prepare whose allocation fails refuses and leaves nothing held. The
// process's allocator is replaced (tests/hardening/allocation_counter.*),
// which glibc allows: native builds only.
#include "allocation_counter.h"
#include "decibels.h"
#include "effect_fixture.h"

namespace effect_test {
namespace {

TEST(EffectRealtime, NothingIsAllocatedWhileRunning) {
    EffectChain chain;
    prepare(chain, 2, moduleShaper());
    std::vector<Signal> signals = {noise(30000, 1.0f, 1), noise(30000, 1.0f, 2)};
    // The change at 9100 comes 100 frames after the one at 9000, inside the 480-frame fade-out, so
    // the wanted factor also moves while a change is under way.
    const std::vector<Change> changes = {
        {1000, Settings{6, -3, 0.5f, 4, false}},  {5000, Settings{6, -3, 0.5f, 8, true}},
        {9000, Settings{-6, 3, 1.0f, 2, false}},  {9100, Settings{-6, 3, 1.0f, 1, false}},
        {20000, Settings{0, 0, 1.0f, 1, false}},
    };
    const std::vector<uint32_t> blocks = {64, 1000, 3};
    // Counted from here, so the vectors built above stay out of the tally.
    hardening::resetHeapTally();
    runScript(chain, signals, changes, blocks);
    chain.reset();
    runInPlace(chain, signals, 0, 4096);
    const hardening::HeapTally tally = hardening::heapTally();
    EXPECT_EQ(tally.allNews, 0);
    if (hardening::mallocCounted()) {
        EXPECT_EQ(tally.allMallocs, 0);
    }
}

TEST(EffectRealtime, AFailedAllocationInPrepareRefusesAndHoldsNothing) {
    // The function is not called; its address only tells which library to watch.
    ASSERT_TRUE(hardening::watchLibraryAt(reinterpret_cast<const void*>(&vorlix_effect::exactExp2)));
    const Shaper shapers[2] = {moduleShaper(), moduleShaper()};
    bool prepared = false;
    // Each round lets one more allocation through, so every one prepare makes fails in turn, until
    // a round needs no more than it is given.
    for (int64_t succeeding = 0; succeeding < 200 && !prepared; ++succeeding) {
        EffectChain chain;
        // Read after the chain is constructed and compared while it still lives, so its destructor
        // cannot hide memory a refused prepare kept.
        const int64_t held = hardening::heapTally().libraryBytesHeld;
        hardening::failLibraryAllocationAfter(succeeding);
        prepared = chain.prepare(kRate, 1024, 2, shapers);
        const bool failed = hardening::libraryAllocationFailed();
        hardening::failLibraryAllocationAfter(-1);
        // Exactly one must hold: a failure ignored or a refusal without one both stop the test.
        ASSERT_NE(prepared, failed) << "after " << succeeding;
        if (!prepared) {
            EXPECT_EQ(hardening::heapTally().libraryBytesHeld, held) << "after " << succeeding;
            EXPECT_FALSE(chain.prepared());
        }
    }
    EXPECT_TRUE(prepared);
}

}  // namespace
}  // namespace effect_test
