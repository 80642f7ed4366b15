// Every entry of the DLL, called with the stack pointer at each residue
// modulo 16 that 32-bit Windows allows, must behave exactly as when called
// from our own aligned code: same answers, same host calls, same samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "misaligned_call.h"
#include "module_library.h"
#include "wire_layout.h"

namespace {

using namespace vorlix_host;
using vorlix_host::callAt;
using vorlix_host::entryOf;

// The DLL is loaded on the first call and held in a function static, so both runs of a comparison
// call into the same loaded image. A failed load is only an EXPECT here, and the object is
// returned all the same, so a test has to assert loaded() before it calls an entry.
const ModuleLibrary& library() {
    static ModuleLibrary lib(VORLIX_LIBRARY_PATH);
    EXPECT_TRUE(lib.loaded()) << lib.error();
    return lib;
}

// ------------------------------------------------------------- the host --

struct LoggedCall {
    int32_t opcode, index, value;
    intptr_t pointer;
    // The option is kept as bits, so the comparison is exact: a NaN matches the same NaN, and 0.0
    // differs from -0.0.
    uint32_t optionBits;
    bool ownRecord;
    bool operator==(const LoggedCall& o) const {
        return opcode == o.opcode && index == o.index && value == o.value && pointer == o.pointer &&
               optionBits == o.optionBits && ownRecord == o.ownRecord;
    }
};

// One instance at a time talks to this host.
std::vector<LoggedCall>* hostLog = nullptr;
// Null while makeModule runs, since the record is not known until it returns; hostCallback then
// counts whatever record it is given as the instance's own.
WireRecord* hostRecord = nullptr;

intptr_t hostCallback(WireRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                      float option) {
    uint32_t bits;
    std::memcpy(&bits, &option, sizeof bits);
    if (hostLog != nullptr)
        hostLog->push_back({opcode, index, value, reinterpret_cast<intptr_t>(pointer), bits,
                            hostRecord == nullptr || record == hostRecord});
    // The answers are constants, so a difference between two logs cannot come from the host.
    switch (opcode) {
        case wire::HOST_PIN_COUNT: return 3;
        case wire::HOST_STAMP: return 0x5eed;
        default: return 0;
    }
}

// ------------------------------------------------------- two ways to call --

// Plain calls from our own code, and the same calls at one stack residue;
// every call must leave the arguments for the caller to remove.
struct Caller {
    // Held by reference: the EntryCaller must outlive this object.
    EntryCaller& entries;
    int32_t getModuleProperties(int32_t index, WireModuleInfo* info) {
        return entries.getModuleProperties(library().getModuleProperties, index, info);
    }
    WireRecord* makeModule(int32_t index, int32_t kind, WireCallback cb, intptr_t value) {
        return entries.makeModule(library().makeModule, index, kind, cb, value);
    }
    intptr_t dispatch(WireRecord* r, int32_t op, int32_t index, int32_t value, void* ptr, float option) {
        return entries.dispatch(r, op, index, value, ptr, option);
    }
    void process(WireRecord* r, int32_t offset, int32_t count) { entries.process(r, offset, count); }
    void event(WireRecord* r, WireEvent* e) { entries.event(r, e); }
};

// --------------------------------------------------------- the lifecycle --

struct Outcome {
    // Two outcomes are compared field by field, partly as raw bytes, so runLifecycle blanks the
    // addresses that differ between instances before it stores them.
    int32_t propertiesAnswer = 0;
    WireModuleInfo info{};
    std::vector<intptr_t> answers;
    std::vector<WirePinInfo> pins;
    uint32_t routineWords[4] = {};
    std::vector<LoggedCall> hostCalls;
    std::vector<float> output;
};

constexpr int32_t kFrames = 256;

// One instance from makeModule to OP_CLOSE: every dispatch opcode the
// module answers, both kinds of state event, the kernel and the settling
// routine.
Outcome runLifecycle(Caller& caller) {
    Outcome out;
    out.propertiesAnswer = caller.getModuleProperties(0, &out.info);

    std::vector<LoggedCall> log;
    hostLog = &log;
    // Cleared before makeModule so that calls made during construction are not checked against an
    // earlier instance's record.
    hostRecord = nullptr;
    WireRecord* record = caller.makeModule(0, 1, hostCallback, 0x1234);
    EXPECT_NE(record, nullptr);
    if (record == nullptr) return out;
    hostRecord = record;

    // The output starts at -99 so that a frame the kernel never wrote can be told from a result.
    std::vector<float> signal(kFrames), thresh(kFrames, 0.75f), output(kFrames, -99.0f);
    // A ramp in steps of 4/256: frame 0 is -2, frame 128 is 0 and frame 255 is 1.984375, so both
    // signs and both sides of the 0.75 threshold are covered.
    for (int32_t i = 0; i < kFrames; ++i) signal[static_cast<size_t>(i)] = -2.0f + 4.0f * static_cast<float>(i) / kFrames;
    float* buffers[3] = {signal.data(), thresh.data(), output.data()};

    out.answers.push_back(caller.dispatch(record, wire::OP_SAMPLE_RATE, 0, 0, nullptr, 48000.0f));
    out.answers.push_back(caller.dispatch(record, wire::OP_BLOCK_SIZE, 0, 96, nullptr, 0.0f));
    // Index 3 is one past the three buffers: its answer and its info are recorded too, but nothing
    // is connected to it.
    for (int32_t index = 0; index < 4; ++index) {
        WirePinInfo info{};
        out.answers.push_back(caller.dispatch(record, wire::OP_PIN_INFO, index, 0, &info, 0.0f));
        // The module hands out the address of its own buffer pointer, and the host stores the
        // buffer there. This must come before the first process call, which is given only an
        // offset and a count.
        if (index < 3 && info.variable != nullptr) *static_cast<float**>(info.variable) = buffers[index];
        info.variable = nullptr;  // an address inside the object: differs between instances
        out.pins.push_back(info);
    }
    out.answers.push_back(caller.dispatch(record, wire::OP_OPEN, 0, 0, nullptr, 0.0f));
    const intptr_t field = caller.dispatch(record, wire::OP_ROUTINE_FIELD, 0, 0, nullptr, 0.0f);
    // The answer is an address, so the four words are copied out now, while the instance is still
    // open.
    std::memcpy(out.routineWords, reinterpret_cast<const void*>(field), sizeof out.routineWords);
    out.routineWords[2] = 0;  // the field's address: differs between instances
    out.answers.push_back(caller.dispatch(record, wire::OP_OPCODE8, 2, 0, nullptr, 0.0f));
    out.answers.push_back(caller.dispatch(record, wire::OP_OPCODE12, 1, 2, nullptr, 0.0f));
    out.answers.push_back(caller.dispatch(record, 99, 0, 0, nullptr, 0.0f));

    WireEvent streaming{};
    streaming.type = wire::EVENT_PIN_STATE;
    streaming.value = wire::STATE_STREAMING;
    streaming.target = 0;
    caller.event(record, &streaming);
    caller.process(record, 0, 101);  // an odd count, so a vector body leaves a tail

    // After the stop come 64 and then 91 frames, 155 in all against a block size of 96. With the
    // 101 before them they make up the 256 frames, each call starting where the last one ended.
    WireEvent stopped = streaming;
    stopped.value = wire::STATE_STOPPED;
    caller.event(record, &stopped);
    caller.process(record, 101, 64);
    caller.process(record, 165, 91);  // the countdown runs out here: HOST_SETTLED

    WireEvent forwarded{};
    forwarded.type = wire::EVENT_FORWARD;
    caller.event(record, &forwarded);

    out.answers.push_back(caller.dispatch(record, wire::OP_CLOSE, 0, 0, nullptr, 0.0f));
    // Detached only after OP_CLOSE, so calls the module makes while closing are still logged, and
    // before the return, because the log is a local.
    hostLog = nullptr;
    hostRecord = nullptr;
    out.hostCalls = log;
    out.output = output;
    return out;
}

// Bits rather than ==, which would reject equal NaNs and accept 0.0 for -0.0. The sizes are
// compared first, so memcmp stays within both buffers.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class MisalignedStack : public ::testing::TestWithParam<uint32_t> {};

// Tests the shim itself: if it did not place the stack at the residue asked for, the comparison
// below could pass without having tried a misaligned call.
TEST_P(MisalignedStack, ShimPlacesTheArgumentsAtTheResidue) {
    const vorlix_host::CallResult result = callAt(GetParam(), entryOf(&vorlix_host::platform_stack_probe), {7});
    EXPECT_EQ(result.value % 16, GetParam());
    EXPECT_EQ(result.popped, 0u);
}

TEST_P(MisalignedStack, EveryEntryBehavesAsWhenCalledAligned) {
    ASSERT_TRUE(library().loaded());
    Caller direct{EntryCaller::plain()};
    ResidueCaller atResidue(GetParam());
    Caller shim{atResidue};
    // The runs follow one another and never overlap, since both use the one hostLog and
    // hostRecord.
    const Outcome expected = runLifecycle(direct);
    const Outcome seen = runLifecycle(shim);
    EXPECT_EQ(atResidue.popped, 0) << "an entry removed its own arguments: not cdecl";

    // Checked against a literal as well, because two runs that failed alike would still agree.
    EXPECT_EQ(seen.propertiesAnswer, 1);
    EXPECT_EQ(seen.propertiesAnswer, expected.propertiesAnswer);
    EXPECT_EQ(std::memcmp(&seen.info, &expected.info, sizeof seen.info), 0);
    EXPECT_EQ(seen.answers, expected.answers);
    ASSERT_EQ(seen.pins.size(), expected.pins.size());
    for (size_t i = 0; i < seen.pins.size(); ++i)
        EXPECT_EQ(std::memcmp(&seen.pins[i], &expected.pins[i], sizeof(WirePinInfo)), 0) << "pin " << i;
    EXPECT_EQ(std::memcmp(seen.routineWords, expected.routineWords, sizeof seen.routineWords), 0);
    EXPECT_TRUE(seen.hostCalls == expected.hostCalls);
    EXPECT_TRUE(sameBits(seen.output, expected.output));

    // The run did reach the kernel and the settle notice.
    EXPECT_NE(seen.output[0], -99.0f);
    // The last frame belongs to the third process call, so this shows that the call at offset 165
    // wrote through to the end.
    EXPECT_NE(seen.output[kFrames - 1], -99.0f);
    size_t settled = 0;
    for (const LoggedCall& c : seen.hostCalls) settled += c.opcode == wire::HOST_SETTLED ? 1u : 0u;
    EXPECT_EQ(settled, 1u);
    // Equal logs could both hold a wrong record, so the flag itself is checked too.
    for (const LoggedCall& c : seen.hostCalls) EXPECT_TRUE(c.ownRecord) << "opcode " << c.opcode;
}

// Pushes on 32-bit x86 are four bytes wide, which leaves these four residues; 0 is the aligned
// case, run through the shim as well.
INSTANTIATE_TEST_SUITE_P(StackResidue, MisalignedStack, ::testing::Values(0u, 4u, 8u, 12u),
                         [](const ::testing::TestParamInfo<uint32_t>& residue) {
                             return "Residue" + std::to_string(residue.param);
                         });

}  // namespace
