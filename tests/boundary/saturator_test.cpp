// The saturator's three pins as OP_PIN_INFO describes them, and what
// OP_OPEN tells the host.
#include "boundary_support.h"

namespace boundary {
namespace {

const char kHostText[] = "host's text";

// A record as the host might hand it over: nothing zeroed.
WirePinInfo hostFilledPinInfo() {
    WirePinInfo info;
    // The fill makes every field nonzero, so a field that the module clears by mistake differs
    // from the copy taken before the call.
    std::memset(&info, 0xA5, sizeof info);
    // The text must be a real string: Output's description leaves this pointer alone, and the test
    // then reads through it.
    info.defaultText = kHostText;
    return info;
}

TEST(SaturatorPins, DescribesSignalThreshAndOutput) {
    struct Row { int32_t index; const char* name; const char* defaultText; int32_t direction; };
    const Row rows[] = {
        {0, "Signal", "0", wire::PIN_IN},
        {1, "Thresh", "5", wire::PIN_IN},
        {2, "Output", kHostText, wire::PIN_OUT},  // not written: the host's stays
    };
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create());
    std::vector<void*> variables;
    for (const Row& row : rows) {
        WirePinInfo info = hostFilledPinInfo();
        const WirePinInfo before = info;
        ASSERT_TRUE(host.pinInfo(row.index, info)) << row.index;
        EXPECT_STREQ(info.name, row.name);
        EXPECT_STREQ(info.defaultText, row.defaultText);
        EXPECT_EQ(info.direction, row.direction);
        EXPECT_EQ(info.dataType, wire::PIN_TYPE_AUDIO);
        EXPECT_EQ(info.flags, before.flags) << "flags are the host's";
        EXPECT_EQ(info.word20, before.word20);
        EXPECT_EQ(info.word28, before.word28);
        // The pointers are collected to be compared after the loop, since two pins sharing one
        // variable could not be connected to different buffers.
        EXPECT_NE(info.variable, nullptr);
        variables.push_back(info.variable);
    }
    EXPECT_NE(variables[0], variables[1]);
    EXPECT_NE(variables[1], variables[2]);
    EXPECT_NE(variables[0], variables[2]);
    // Describing pins is answered from the module alone, without a call back to the host.
    EXPECT_TRUE(host.calls.empty());
}

TEST(SaturatorPins, RefusedIndicesLeaveTheHostsRecordUntouched) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create());
    // These indices turn up in ordinary use: as the pin table tests show, the base open asks for
    // one index past the last pin and, when the table is empty, for -1. A refusal has to answer 0
    // and write nothing.
    for (int32_t index : {3, 4, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        WirePinInfo info = hostFilledPinInfo();
        const WirePinInfo before = info;
        EXPECT_EQ(host.dispatch(wire::OP_PIN_INFO, index, 0, &info), 0) << index;
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << index;
    }
    EXPECT_EQ(host.dispatch(wire::OP_PIN_INFO, 0, 0, nullptr), 0) << "no record, no answer";
}

TEST(SaturatorOpen, SendsPinCountThenProcessChanged) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create());
    // Taken before the open, so that the last check can tell that the open replaced the idle
    // routine.
    const WireProcess idle = host.record()->process;
    host.open();
    EXPECT_EQ(host.opcodes(), (std::vector<int32_t>{wire::HOST_PIN_COUNT, wire::HOST_PROCESS_CHANGED}));
    for (const HostCall& call : host.calls) {
        EXPECT_EQ(call.record, host.record());
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.value, 0);
        EXPECT_EQ(call.pointer, 0);
        EXPECT_EQ(call.option, 0.0f);
    }
    EXPECT_NE(host.record()->process, idle);
}

// No callback means an empty table, yet the kernel is still installed. The sample is below the
// limit of twice the threshold, so it takes the parabola: 0.5 - 0.5*0.5/(4*0.5) = 0.375.
TEST(SaturatorOpen, ProcessesWithoutAHostCallback) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create(false));
    host.connectAudioPins(4);
    host.open();
    host.buffer(kSignal)[0] = 0.5f;
    host.buffer(kThresh)[0] = 0.5f;
    host.process(0, 1);
    EXPECT_EQ(host.buffer(kOutput)[0], 0.375f);
}

// A refused table differs from an empty one: here the open ends after asking for the count, the
// idle routine stays and HOST_PROCESS_CHANGED is not sent.
TEST(SaturatorOpen, ARefusedTableAllocationLeavesTheModuleIdle) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create());
    host.connectAudioPins(4);
    const WireProcess idle = host.record()->process;
    host.pinCountAnswer = std::numeric_limits<int32_t>::max();  // far too large a table
    host.open();
    EXPECT_EQ(host.opcodes(), std::vector<int32_t>{wire::HOST_PIN_COUNT});
    EXPECT_EQ(host.record()->process, idle);
}

TEST(SaturatorOpen, ASecondOpenRebuildsAndKeepsTheKernel) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create());
    host.connectAudioPins(4);
    host.open();
    const WireProcess kernel = host.record()->process;
    // Leaves only the second open's calls in the list. HOST_PROCESS_CHANGED is missing from them
    // because it goes out when the routine changes, not at each open.
    host.calls.clear();

    host.open();  // a new table; the kernel is already installed
    EXPECT_EQ(host.opcodes(), std::vector<int32_t>{wire::HOST_PIN_COUNT});
    EXPECT_EQ(host.record()->process, kernel);

    // A rebuild that cannot allocate keeps the table it had: state events
    // still find Signal and Output.
    host.pinCountAnswer = std::numeric_limits<int32_t>::max();
    host.open();
    host.calls.clear();
    host.pinState(0, wire::STATE_STREAMING);
    // Two calls and no third: a streaming Signal wants the kernel, which is already running.
    // HOST_PIN_STATE can go out only if Output's record survived the refused rebuild.
    EXPECT_EQ(host.opcodes(), (std::vector<int32_t>{wire::HOST_STAMP, wire::HOST_PIN_STATE}));
}

}  // namespace
}  // namespace boundary
