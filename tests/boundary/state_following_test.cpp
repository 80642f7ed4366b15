// How the saturator follows the Signal input's stream state: what it tells
// the host, which routine runs, and on which call HOST_SETTLED goes out.
#include "boundary_support.h"

namespace boundary {
namespace {

constexpr int32_t kThreshPin = 1;
constexpr int32_t kSignalPin = 0;
constexpr int32_t kOutputPin = 2;
// Also the largest block processed here, so a count of 1024 at offset 0 just fits the buffers.
constexpr size_t kFrames = 1024;

class StateFollowing : public ::testing::Test {
protected:
    void SetUp() override { openWith(true); }

    // The order matters: the pin count answer must be in place before `open` asks for it, `kernel`
    // can be read only once `open` has installed it, and the calls are cleared last so that each
    // test sees only what its own events cause.
    void openWith(bool withCallback, intptr_t pinCount = 3) {
        ASSERT_TRUE(host.create(withCallback));
        host.pinCountAnswer = pinCount;
        host.connectAudioPins(kFrames);
        for (size_t k = 0; k < kFrames; ++k) host.buffer(kThresh)[k] = 0.5f;
        host.open();
        kernel = host.record()->process;
        host.calls.clear();
    }

    // Processes `calls` blocks of `count` samples and answers, for each, how
    // many HOST_SETTLED it sent.
    std::vector<int32_t> settledPerCall(int calls, int32_t count) {
        std::vector<int32_t> settled;
        for (int c = 0; c < calls; ++c) {
            // The list of calls keeps growing, so each block's share is the difference between two
            // totals.
            const int32_t before = host.count(wire::HOST_SETTLED);
            host.process(0, count);
            settled.push_back(host.count(wire::HOST_SETTLED) - before);
        }
        return settled;
    }

    // Looks at the first two calls in the list, so a test must clear the list before the event it
    // wants to check. The fatal size check keeps the indexing below in range.
    void expectAnnounced(int32_t state) {
        ASSERT_GE(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[0].opcode, wire::HOST_STAMP);
        const HostCall& announce = host.calls[1];
        EXPECT_EQ(announce.opcode, wire::HOST_PIN_STATE);
        EXPECT_EQ(announce.index, kOutputPin);
        EXPECT_EQ(announce.value, state);
        EXPECT_EQ(announce.pointer, host.stampAnswer) << "the stamp goes out as the pointer";
        EXPECT_EQ(announce.record, host.record());
    }

    HostInstance host{vorlixLibrary()};
    WireProcess kernel = nullptr;
};

TEST_F(StateFollowing, StreamingSignalIsAnnouncedAndKeepsTheKernel) {
    host.pinState(kSignalPin, wire::STATE_STREAMING);
    expectAnnounced(wire::STATE_STREAMING);
    EXPECT_EQ(host.calls.size(), 2u) << "no HOST_PROCESS_CHANGED: the kernel is already installed";
    EXPECT_EQ(host.record()->process, kernel);
}

// The order of the cases makes the routine switch both ways: 3 and 1000 stay on the kernel, -4 and
// 0 run the settling routine, and 2 brings the kernel back. The announced value is the raw state
// even when it is negative or very large.
TEST_F(StateFollowing, StatesAreAnnouncedAsStoredAndSplitAtStreaming) {
    struct Case { int32_t state; bool streaming; };
    for (Case c : {Case{3, true}, Case{1000, true}, Case{-4, false}, Case{0, false}, Case{2, true}}) {
        host.calls.clear();
        host.pinState(kSignalPin, c.state);
        expectAnnounced(c.state);
        EXPECT_EQ(host.record()->process == kernel, c.streaming) << c.state;
    }
}

TEST_F(StateFollowing, StaticSignalSettlesAfterOneBlockSizeAndKeepsSaying) {
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    EXPECT_EQ(host.opcodes(),
              (std::vector<int32_t>{wire::HOST_STAMP, wire::HOST_PIN_STATE, wire::HOST_PROCESS_CHANGED}));
    EXPECT_NE(host.record()->process, kernel);
    // The countdown drops by the count of each call and the notice goes out once it is at or below
    // zero: from 1024 it goes 768, 512, 256, 0, so the fourth call is the first to send it, and
    // later calls repeat it.
    EXPECT_EQ(settledPerCall(6, 256), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));

    // The settling routine computes the same samples as the kernel.
    host.buffer(kSignal)[0] = 0.2f;
    host.process(0, 1);
    EXPECT_EQ(host.buffer(kOutput)[0], 0.180000007f);
}

// From 100 the calls leave 60, 20 and -20, so the third one settles. Had the later size of 4096
// been used, none of the three would.
TEST_F(StateFollowing, TheCountdownFollowsTheBlockSizeAtTheEvent) {
    host.setBlockSize(100);
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    host.setBlockSize(4096);  // stored, but the countdown is already set
    EXPECT_EQ(settledPerCall(3, 40), (std::vector<int32_t>{0, 0, 1}));
}

// The host is told of the single change as such, but what the module keeps is STOPPED, which only
// a later event brings to light.
TEST_F(StateFollowing, OneChangeSettlesAndIsStoredAsStopped) {
    host.pinState(kSignalPin, wire::STATE_ONE_CHANGE);
    expectAnnounced(wire::STATE_ONE_CHANGE);
    EXPECT_NE(host.record()->process, kernel);
    EXPECT_EQ(settledPerCall(1, 1000), std::vector<int32_t>{0});

    // A Thresh event now announces Signal's stored state and restarts the count.
    host.calls.clear();
    host.pinState(kThreshPin, wire::STATE_STREAMING);
    expectAnnounced(wire::STATE_STOPPED);
    // The first 1000 samples left 24 of the countdown. Without a restart the first of these calls
    // would already settle; from 1024 again, it takes the second.
    EXPECT_EQ(settledPerCall(2, 1000), (std::vector<int32_t>{0, 1}));
}

// Output's state follows Signal alone, so stopping Thresh announces Signal's STREAMING once more
// and neither switches the routine nor starts a countdown.
TEST_F(StateFollowing, ThreshEventsWhileSignalStreamsChangeNothingElse) {
    host.pinState(kSignalPin, wire::STATE_STREAMING);
    host.calls.clear();
    host.pinState(kThreshPin, wire::STATE_STOPPED);
    expectAnnounced(wire::STATE_STREAMING);
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.record()->process, kernel);
}

// After 768 samples 256 remain, so another 768 would settle at once if the second event did not
// set the countdown back to 1024.
TEST_F(StateFollowing, ASecondStaticEventRestartsTheCountdownWithoutAnotherInstall) {
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    EXPECT_EQ(settledPerCall(1, 768), std::vector<int32_t>{0});
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    EXPECT_EQ(host.count(wire::HOST_PROCESS_CHANGED), 1);
    EXPECT_EQ(settledPerCall(2, 768), (std::vector<int32_t>{0, 1}));
}

TEST_F(StateFollowing, StreamingAgainStopsTheNotices) {
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    EXPECT_EQ(settledPerCall(1, 1024), std::vector<int32_t>{1});
    host.pinState(kSignalPin, wire::STATE_STREAMING);
    EXPECT_EQ(host.record()->process, kernel);
    // One notice for the switch to the settling routine and one for the switch back.
    EXPECT_EQ(host.count(wire::HOST_PROCESS_CHANGED), 2);
    EXPECT_EQ(settledPerCall(3, 1024), (std::vector<int32_t>{0, 0, 0}));
}

// The countdown starts at zero and is tested even when no sample is processed, so settling does
// not depend on a block having any length.
TEST_F(StateFollowing, BlockSizeZeroSettlesOnTheFirstCallEvenWithCountZero) {
    host.setBlockSize(0);
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    EXPECT_EQ(settledPerCall(2, 0), (std::vector<int32_t>{1, 1}));
}

TEST_F(StateFollowing, ANegativeCountLeavesTheCountdownAndTheBuffersAlone) {
    host.setBlockSize(10);
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    host.buffer(kOutput)[0] = kSentinel;
    // If negative counts were subtracted, these calls would raise the countdown from 10 to 3010,
    // and the two blocks of 5 at the end would not reach zero.
    EXPECT_EQ(settledPerCall(3, -1000), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(bitsOf(host.buffer(kOutput)[0]), bitsOf(kSentinel));
    EXPECT_EQ(settledPerCall(2, 5), (std::vector<int32_t>{0, 1}));
}

TEST_F(StateFollowing, TheCountdownStopsAtTheSmallestValueInsteadOfWrapping) {
    // Start just above the bottom, as after about 2^31 samples of a static input.
    host.setBlockSize(std::numeric_limits<int32_t>::min() + 100);
    host.pinState(kSignalPin, wire::STATE_STOPPED);
    // Taking 1000 from 100 above the minimum would wrap to a large positive number and silence the
    // notices from the first call on. Held at the bottom, the countdown stays below zero and every
    // call sends one.
    EXPECT_EQ(settledPerCall(4, 1000), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(StateFollowing, EventsNamingNoFilledRecordAreDropped) {
    // Five host pins: positions 3 and 4 exist but the build leaves them empty.
    HostInstance wide(vorlixLibrary());
    ASSERT_TRUE(wide.create());
    wide.pinCountAnswer = 5;
    wide.open();
    const WireProcess opened = wide.record()->process;
    wide.calls.clear();
    // The same targets go to both instances. For `wide`, 3 and 4 fall on unfilled records and the
    // rest outside the table; for the three-pin `host` all five fall outside. Neither may ask for
    // a stamp or change its routine.
    for (intptr_t target : {intptr_t{3}, intptr_t{4}, intptr_t{5}, intptr_t{-1}, intptr_t{1} << 20}) {
        wide.pinState(target, wire::STATE_STOPPED);
        host.pinState(target, wire::STATE_STOPPED);
    }
    EXPECT_TRUE(wide.calls.empty());
    EXPECT_EQ(wide.record()->process, opened);
    EXPECT_EQ(host.count(wire::HOST_STAMP), 0) << "targets past a three-pin table";
}

// A count of zero and a missing callback both lead to an empty table, where even position 0 names
// no record.
TEST_F(StateFollowing, AnEmptyTableDropsStateEvents) {
    for (bool withCallback : {true, false}) {
        HostInstance empty(vorlixLibrary());
        ASSERT_TRUE(empty.create(withCallback));
        empty.pinCountAnswer = 0;
        empty.open();
        const WireProcess opened = empty.record()->process;
        empty.calls.clear();
        empty.pinState(kSignalPin, wire::STATE_STOPPED);
        EXPECT_TRUE(empty.calls.empty());
        EXPECT_EQ(empty.record()->process, opened) << withCallback;
    }
}

// Both events name filled records, but position 2, where Output would be, does not exist. With no
// output to announce on, the routine must not change either, although Signal has stopped.
TEST_F(StateFollowing, FewerThanThreePinsMeansNoAnnouncementAndNoSwitch) {
    HostInstance narrow(vorlixLibrary());
    ASSERT_TRUE(narrow.create());
    narrow.pinCountAnswer = 2;  // Signal and Thresh only
    narrow.open();
    const WireProcess opened = narrow.record()->process;
    narrow.calls.clear();
    narrow.pinState(kSignalPin, wire::STATE_STOPPED);
    narrow.pinState(kThreshPin, wire::STATE_STREAMING);
    EXPECT_TRUE(narrow.calls.empty());
    EXPECT_EQ(narrow.record()->process, opened);
}

}  // namespace
}  // namespace boundary
