// Ten thousand instances of one loaded library, opened, driven with
// interleaved processing calls, events and routine-field requests, and
// closed in an interleaved order: each gives its own results, and the one
// routine-field answer they share always names the latest caller's field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "host_instance.h"
#include "library_under_test.h"
#include "sample_reference.h"

namespace hardening {
namespace {

using vorlix_host::literalSaturate;
using vorlix_host::sameSample;

using vorlix_host::HostInstance;
using vorlix_host::WireProcess;
using vorlix_host::WireRecord;
using vorlix_host::WireRoutineField;
namespace wire = vorlix_host::wire;

constexpr size_t kInstances = 10000;
constexpr int32_t kBlock = 16;
constexpr int32_t kBlocks = 4;
constexpr size_t kFrames = kBlock * kBlocks;

float thresholdOf(size_t i) { return 0.25f + static_cast<float>(i % 97) * 0.01f; }
float signalOf(size_t i, size_t k) {
    return static_cast<float>(static_cast<int>((i * 31 + k * 7) % 200) - 100) / 40.0f;
}
bool settles(size_t i) { return i % 3 == 0; }
int32_t blockSizeOf(size_t i) { return kBlock * static_cast<int32_t>(1 + i % 4); }
// Blocks of kBlock samples after which the countdown from blockSizeOf(i)
// has run out: every block from the (1 + i % 4)-th on sends HOST_SETTLED.
int32_t settleNotices(size_t i) { return settles(i) ? kBlocks - static_cast<int32_t>(i % 4) : 0; }

// The routine field: the entry and three 32-bit words, 16 bytes on the
// 32-bit host; wider entries pad it to their own alignment.
constexpr size_t kRoutineFieldWidth =
    (sizeof(WireProcess) + 12 + alignof(WireProcess) - 1) / alignof(WireProcess) * alignof(WireProcess);

// Reads the routine field the answer names, as the host sees it: the entry
// followed by three zero words.
WireProcess routineAt(intptr_t address, bool& companionsZero) {
    WireProcess entry = nullptr;
    std::memcpy(&entry, reinterpret_cast<const void*>(address), sizeof entry);
    int32_t companions[3];
    std::memcpy(companions, reinterpret_cast<const unsigned char*>(address) + sizeof entry, sizeof companions);
    companionsZero = companions[0] == 0 && companions[1] == 0 && companions[2] == 0;
    return entry;
}

class ManyInstances : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(libraryUnderTest().loaded()) << libraryUnderTest().error(); }

    // Asks OP_ROUTINE_FIELD on instance i and checks the shared answer.
    void askRoutineField(size_t i) {
        HostInstance& host = *hosts[i];
        const intptr_t answer = host.dispatch(wire::OP_ROUTINE_FIELD);
        if (sharedAnswer == 0) sharedAnswer = answer;
        ASSERT_EQ(answer, sharedAnswer) << "instance " << i;
        const auto* info = reinterpret_cast<const WireRoutineField*>(answer);
        ASSERT_EQ(info->kind, 1);
        ASSERT_EQ(info->width, static_cast<int32_t>(kRoutineFieldWidth));
        ASSERT_EQ(info->word12, 0);
        bool companionsZero = false;
        ASSERT_EQ(routineAt(info->address, companionsZero), host.record()->process) << "instance " << i;
        ASSERT_TRUE(companionsZero);
        fields[i] = info->address;
    }

    std::vector<std::unique_ptr<HostInstance>> hosts;
    std::vector<intptr_t> fields = std::vector<intptr_t>(kInstances, 0);
    intptr_t sharedAnswer = 0;
};

// Visits every instance once per round, in an order that differs per round.
size_t visit(size_t j, int32_t round) { return (j * 7919 + static_cast<size_t>(round) * 13) % kInstances; }

TEST_F(ManyInstances, TenThousandInstancesKeepTheirOwnResults) {
    std::set<const WireRecord*> records;
    for (size_t i = 0; i < kInstances; ++i) {
        hosts.push_back(std::make_unique<HostInstance>(libraryUnderTest()));
        HostInstance& host = *hosts.back();
        ASSERT_TRUE(host.create(true, static_cast<intptr_t>(i)));
        ASSERT_TRUE(records.insert(host.record()).second) << "two instances share a record";
        host.connectAudioPins(kFrames);
        for (size_t k = 0; k < kFrames; ++k) {
            host.buffer(0)[k] = signalOf(i, k);
            host.buffer(1)[k] = thresholdOf(i);
        }
        host.setBlockSize(blockSizeOf(i));
    }
    for (size_t j = 0; j < kInstances; ++j) hosts[visit(j, 0)]->open();
    for (size_t j = 0; j < kInstances; ++j) {
        const size_t i = visit(j, 1);
        hosts[i]->pinState(0, settles(i) ? wire::STATE_STOPPED : wire::STATE_STREAMING);
    }

    for (int32_t block = 0; block < kBlocks; ++block) {
        for (size_t j = 0; j < kInstances; ++j) {
            const size_t i = visit(j, block + 2);
            hosts[i]->process(block * kBlock, kBlock);
            askRoutineField(i);
            if (HasFatalFailure()) return;
        }
    }

    // The shared answer now names the last caller's field; every field is
    // the instance's own.
    const size_t last = visit(kInstances - 1, kBlocks + 1);
    const auto* shared = reinterpret_cast<const WireRoutineField*>(sharedAnswer);
    EXPECT_EQ(shared->address, fields[last]);
    EXPECT_EQ(std::set<intptr_t>(fields.begin(), fields.end()).size(), kInstances);
    const WireProcess settling = hosts[0]->record()->process;
    const WireProcess streaming = hosts[1]->record()->process;
    EXPECT_NE(settling, streaming);

    for (size_t i = 0; i < kInstances; ++i) {
        HostInstance& host = *hosts[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(host.record()->hostValue, static_cast<intptr_t>(i));
        EXPECT_EQ(host.record()->process, settles(i) ? settling : streaming);
        EXPECT_EQ(host.count(wire::HOST_SETTLED), settleNotices(i));
        for (const vorlix_host::HostCall& call : host.calls) ASSERT_EQ(call.record, host.record());
        for (size_t k = 0; k < kFrames; ++k)
            ASSERT_TRUE(sameSample(host.buffer(2)[k], literalSaturate(signalOf(i, k), thresholdOf(i)))) << k;
    }

    // Close every odd instance; the even ones go on working on new input.
    for (size_t i = 1; i < kInstances; i += 2) ASSERT_EQ(hosts[i]->close(), 1);
    for (size_t j = 0; j < kInstances; ++j) {
        const size_t i = visit(j, 9);
        if (i % 2 != 0) continue;
        HostInstance& host = *hosts[i];
        for (size_t k = 0; k < kBlock; ++k) host.buffer(0)[k] = -signalOf(i, k);
        host.process(0, kBlock);
        askRoutineField(i);
        if (HasFatalFailure()) return;
    }
    for (size_t i = 0; i < kInstances; i += 2) {
        for (size_t k = 0; k < kBlock; ++k)
            ASSERT_TRUE(sameSample(hosts[i]->buffer(2)[k], literalSaturate(-signalOf(i, k), thresholdOf(i))))
                << i << " " << k;
        ASSERT_EQ(hosts[i]->close(), 1);
    }
}

}  // namespace
}  // namespace hardening
