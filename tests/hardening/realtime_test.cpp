// Real-time hygiene of the library inside a host: processing calls, events
// and the opcodes a host sends while running allocate nothing and call the
// host for nothing but the settle notice; an instance's whole life frees all
// it allocated, also when an allocation fails part-way.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "allocation_counter.h"
#include "host_instance.h"
#include "library_under_test.h"
#include "sample_reference.h"

namespace hardening {
namespace {

using vorlix_host::literalSaturate;
using vorlix_host::sameSample;

using vorlix_host::HostInstance;
using vorlix_host::WireEvent;
using vorlix_host::WirePinInfo;
namespace wire = vorlix_host::wire;

constexpr size_t kFrames = 256;

class RealTime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(libraryUnderTest().loaded()) << libraryUnderTest().error();
        ASSERT_TRUE(watchLibraryAt(entryAddress(libraryUnderTest().makeModule)));
        failLibraryAllocationAfter(-1);
    }
    void TearDown() override { failLibraryAllocationAfter(-1); }

    // An opened saturator with wired buffers, a changing signal and T = 0.5.
    static void prepare(HostInstance& host) {
        ASSERT_TRUE(host.create());
        host.open();
        host.connectAudioPins(kFrames);
        for (size_t k = 0; k < kFrames; ++k) host.buffer(0)[k] = static_cast<float>(k) / 64.0f - 2.0f;
        for (size_t k = 0; k < kFrames; ++k) host.buffer(1)[k] = 0.5f;
    }
};

TEST_F(RealTime, CounterSeesTheLibrarysOwnAllocations) {
    resetHeapTally();
    {
        HostInstance small(libraryUnderTest());
        ASSERT_TRUE(small.create());
        EXPECT_EQ(heapTally().libraryNews, 1) << "makeModule allocates the instance";
        const int64_t objectBytes = heapTally().libraryBytesHeld;
        EXPECT_GT(objectBytes, 0);

        small.pinCountAnswer = 3;
        small.open();
        EXPECT_EQ(heapTally().libraryNews, 2) << "OP_OPEN allocates the pin table";
        const int64_t smallTable = heapTally().libraryBytesHeld - objectBytes;

        HostInstance large(libraryUnderTest());
        ASSERT_TRUE(large.create());
        large.pinCountAnswer = 3000;
        large.open();
        const int64_t largeTable = heapTally().libraryBytesHeld - 2 * objectBytes - smallTable;
        EXPECT_GE(largeTable, 900 * smallTable) << "the table grows with the host's pin count";
    }
    const HeapTally after = heapTally();
    EXPECT_EQ(after.libraryNews, 4);
    EXPECT_EQ(after.libraryDeletes, 4);
    EXPECT_EQ(after.libraryBytesHeld, 0);
    EXPECT_EQ(after.libraryMallocs, 0);
    if (mallocCounted()) {
        // The library makes no malloc call of its own to watch, so show that
        // its malloc binds here: the process-wide lookup finds this one.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, "malloc"), reinterpret_cast<void*>(&std::malloc));
        const int64_t before = heapTally().allMallocs;
        void* volatile block = std::malloc(8);  // volatile: the pair is not elided
        std::free(block);
        EXPECT_EQ(heapTally().allMallocs, before + 1);
    }
}

TEST_F(RealTime, RunningCallsAllocateNothingAndOnlyTheSettleNoticeCallsTheHost) {
    HostInstance host(libraryUnderTest());
    prepare(host);
    host.calls.clear();
    host.calls.reserve(4096);  // the host's own log must not allocate either
    WirePinInfo info{};
    WireEvent forward{};
    forward.type = wire::EVENT_FORWARD;
    forward.param = 7;
    forward.value = 8;
    WireEvent runNothing{};
    runNothing.type = wire::EVENT_RUN_ROUTINE;
    WireEvent unknown{};
    unknown.type = 22;

    resetHeapTally();
    // Streaming: the kernel alone, on blocks of every shape.
    host.process(0, static_cast<int32_t>(kFrames));
    host.process(17, 0);
    host.process(3, 101);
    const size_t callsWhileStreaming = host.calls.size();
    // Events of every kind, opcodes a running host sends, and settling.
    host.pinState(0, wire::STATE_STREAMING);
    host.pinState(1, wire::STATE_ONE_CHANGE);
    host.pinState(0, wire::STATE_STOPPED);
    host.pinState(7, wire::STATE_STOPPED);
    host.pinState(-1, wire::STATE_STREAMING);
    host.event(forward);
    host.event(runNothing);
    host.event(unknown);
    host.setSampleRate(48000.0f);
    host.setBlockSize(64);
    host.pinInfo(2, info);
    host.dispatch(wire::OP_ROUTINE_FIELD);
    host.dispatch(wire::OP_OPCODE8, 3);
    host.dispatch(wire::OP_OPCODE12, 1, 2, &info);
    host.dispatch(99);
    host.pinState(0, wire::STATE_STOPPED);
    const size_t callsBeforeSettling = host.calls.size();
    for (int32_t block = 0; block < 4; ++block) host.process(block * 32, 32);
    const HeapTally window = heapTally();

    EXPECT_EQ(window.allNews, 0) << "operator new during processing or events";
    EXPECT_EQ(window.libraryNews, 0);
    if (mallocCounted()) {
        EXPECT_EQ(window.allMallocs, 0) << "malloc during processing or events";
    }
    EXPECT_EQ(callsWhileStreaming, 0u) << "the kernel calls the host";
    ASSERT_EQ(host.calls.size(), callsBeforeSettling + 3);
    for (size_t k = callsBeforeSettling; k < host.calls.size(); ++k)
        EXPECT_EQ(host.calls[k].opcode, wire::HOST_SETTLED);
    for (size_t k = 0; k < 128; ++k)
        EXPECT_TRUE(sameSample(host.buffer(2)[k], literalSaturate(host.buffer(0)[k], 0.5f))) << k;
}

// One instance's life, from makeModule to OP_CLOSE, with the host's pin count
// answer at each OP_OPEN; 0 and below build no table, 2^30 records do not fit
// and are refused.
struct Lifetime {
    const char* name;
    bool withCallback;
    std::vector<intptr_t> pinCounts;
    int64_t tables;  // tables the opens allocate
};

void PrintTo(const Lifetime& life, std::ostream* out) { *out << life.name; }

class LifetimeTest : public RealTime, public ::testing::WithParamInterface<Lifetime> {};

TEST_P(LifetimeTest, FreesEverythingItAllocated) {
    const Lifetime& life = GetParam();
    resetHeapTally();
    {
        HostInstance host(libraryUnderTest());
        ASSERT_TRUE(host.create(life.withCallback));
        host.connectAudioPins(64);
        host.buffer(1)[0] = 1.0f;
        for (intptr_t count : life.pinCounts) {
            host.pinCountAnswer = count;
            host.open();
            for (int32_t state : {2, 1, 0, 3}) {
                for (intptr_t pin = 0; pin < 4; ++pin) host.pinState(pin, state);
                host.process(0, 64);
            }
        }
        EXPECT_EQ(heapTally().libraryNews, 1 + life.tables);
        EXPECT_EQ(host.close(), 1);
    }
    const HeapTally after = heapTally();
    EXPECT_EQ(after.libraryDeletes, after.libraryNews);
    EXPECT_EQ(after.libraryBytesHeld, 0);
    EXPECT_EQ(after.libraryMallocs, after.libraryFrees);
}

INSTANTIATE_TEST_SUITE_P(
    Lifetimes, LifetimeTest,
    ::testing::Values(Lifetime{"NeverOpened", true, {}, 0}, Lifetime{"ThreePins", true, {3}, 1},
                      Lifetime{"NoPins", true, {0}, 0}, Lifetime{"NegativeCount", true, {-5}, 0},
                      Lifetime{"FewerPinsThanDescribed", true, {1}, 1},
                      Lifetime{"ManyUnfilledRecords", true, {1000}, 1},
                      Lifetime{"NoCallback", false, {3}, 0},
                      Lifetime{"ReopenedWithOtherCounts", true, {3, 1000, 2, 0, 3}, 4},
                      Lifetime{"TableTooLarge", true, {intptr_t{1} << 30}, 0},
                      Lifetime{"TooLargeAfterATable", true, {3, intptr_t{1} << 30}, 1}),
    [](const ::testing::TestParamInfo<Lifetime>& param) { return std::string(param.param.name); });

// Fails each of the library's allocations in turn: makeModule's, the first
// table's, the second table's. Nothing leaks, nothing escapes, and each
// failure leaves the instance as it was before the failing call.
TEST_F(RealTime, FailedAllocationsAreContainedAndLeakNothing) {
    for (int64_t survivors = 0;; ++survivors) {
        SCOPED_TRACE(survivors);
        resetHeapTally();
        failLibraryAllocationAfter(survivors);
        {
            HostInstance host(libraryUnderTest());
            if (!host.create()) {
                EXPECT_TRUE(libraryAllocationFailed());
                EXPECT_EQ(heapTally().libraryNews, 0);
                continue;
            }
            const vorlix_host::WireProcess idle = host.record()->process;
            host.connectAudioPins(16);
            host.buffer(1)[0] = 0.5f;
            host.buffer(0)[0] = 0.25f;
            host.buffer(2)[0] = 99.0f;
            host.pinCountAnswer = 3;
            host.open();
            const bool firstFailed = libraryAllocationFailed();
            host.process(0, 16);
            if (firstFailed) {
                EXPECT_EQ(host.record()->process, idle) << "a failed open keeps idleProcess";
                EXPECT_EQ(host.buffer(2)[0], 99.0f);
            } else {
                EXPECT_NE(host.record()->process, idle);
                EXPECT_EQ(host.buffer(2)[0], 0.21875f);
            }
            host.pinCountAnswer = 5;
            host.open();
            host.calls.clear();
            host.pinState(0, wire::STATE_STOPPED);
            // Only one open fails, and a failed second open keeps the first
            // table, so the event always finds Signal and Output.
            EXPECT_EQ(host.count(wire::HOST_PIN_STATE), 1);
            EXPECT_EQ(host.close(), 1);
        }
        const HeapTally after = heapTally();
        EXPECT_EQ(after.libraryDeletes, after.libraryNews);
        EXPECT_EQ(after.libraryBytesHeld, 0);
        if (!libraryAllocationFailed()) break;  // every allocation has had its turn
    }
}

}  // namespace
}  // namespace hardening
