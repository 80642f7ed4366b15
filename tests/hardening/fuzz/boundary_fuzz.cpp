// Drives the library through its exported boundary with call sequences
// decoded from the fuzz input, as any host might send them, and checks after
// every call what a host can see: the answers, the host calls, the instance
// record, the host's own records, and every sample of every buffer.
//
// The library's sources are linked in with the fuzzer's instrumentation (so
// coverage guides the search); this file sees them only as a host does,
// through the two exported names and the records' wire layout. The host side
// is host/'s HostInstance. Any mismatch aborts, which leaves the input behind
// as a crash file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "host_instance.h"
#include "sample_reference.h"
#include "module_library.h"
#include "wire_layout.h"
#include "module_reference.h"

using vorlix_host::HostCall;
using vorlix_host::HostInstance;
using vorlix_host::ModuleLibrary;
using vorlix_host::WireCallback;
using vorlix_host::WireEvent;
using vorlix_host::WireModuleInfo;
using vorlix_host::WirePinInfo;
using vorlix_host::WireProcess;
using vorlix_host::WireRecord;
using vorlix_host::WireRoutineField;
namespace wire = vorlix_host::wire;

// The library's exports, declared as the host knows them.
extern "C" int32_t getModuleProperties(int32_t index, void* info);
extern "C" WireRecord* makeModule(int32_t index, int32_t kind, WireCallback callback, intptr_t hostValue);

namespace {

using fuzz::check;
using fuzz::fail;
using fuzz::Input;

// A sample: raw bits, or one of the values at the edges of the kernel.
float sample(Input& in) {
    // Signed zeros, values too small for a normal float, values near the largest, infinities and
    // NaNs: random bits would seldom hit these.
    static const float kEdges[] = {0.0f, -0.0f, 0.5f, -0.5f, 0.25f, 1.0f, -1.0f, 2.0f, 0.2f, 1.5f,
                                   -3.0f, 1e-45f, -1e-45f, 4e-39f, 1e-38f, 3.4e38f, -3.4e38f,
                                   INFINITY, -INFINITY, NAN, -NAN};
    const uint8_t b = in.byte();
    // Half of the byte values choose from the table's 21 entries; 22, for example, gives entry 1,
    // which is -0.0.
    if (b < 128) return kEdges[b % (sizeof kEdges / sizeof kEdges[0])];
    return in.rawFloat();
}

// ------------------------------------------------------------ model --

enum class Routine { Idle, Saturate, Settling };

// What the instance must be doing, followed from the calls alone.
struct Model {
    // Without a callback the host cannot be asked or told anything, so no host calls are expected
    // at all.
    bool withCallback = true;
    intptr_t hostValue = 0;
    Routine routine = Routine::Idle;
    int32_t tableCount = 0;      // records in the pin table; 0: none
    // Only these three are followed; records of a larger table beyond them are not modelled.
    int32_t states[3] = {0, 0, 0};  // of the filled records 0..2
    // Held until OP_BLOCK_SIZE changes it; it is the length a new countdown starts from.
    int32_t blockSize = 1024;
    // Samples still to process before the host is told of settling; meaningful only in
    // Routine::Settling.
    int32_t countdown = 0;
};

// The routine entries as first seen: the same for every instance.
WireProcess seenEntry[3] = {nullptr, nullptr, nullptr};
// Zero until the first OP_ROUTINE_FIELD answer. Like seenEntry it is kept between inputs, so an
// answer that moves later in the process is noticed.
intptr_t sharedRoutineAnswer = 0;

// The fuzzer cannot know the addresses of the routines, so it learns each one at first sight and
// holds later records to it.
void checkEntry(const WireRecord* record, Routine routine) {
    WireProcess& seen = seenEntry[static_cast<int>(routine)];
    if (seen == nullptr) {
        // The entry being learned is itself still null in this table, so the loop also checks that
        // the process pointer is not null.
        for (WireProcess other : seenEntry) check(other != record->process, "two routines share an entry");
        seen = record->process;
    }
    check(record->process == seen, "record.process is not the routine the calls install",
          static_cast<long long>(routine));
}

struct Slot {
    // Null while the slot has no instance.
    std::unique_ptr<HostInstance> host;
    Model model;
    // When true, the output pin is bound to the Signal buffer and its own buffer must stay
    // untouched.
    bool inPlace = false;
    size_t seenCalls = 0;  // host calls already checked
};

constexpr int kSlots = 3;
// Keeps the tables that are meant to succeed small enough to allocate again and again.
constexpr int32_t kMaxPins = 4096;
constexpr int32_t kRefusedPins = int32_t{1} << 30;  // a table this large never fits in 32 bits

// ------------------------------------------------------------ checks --

// The record's fixed words, as construction left them.
void checkRecord(const Slot& slot) {
    // Called after creation and after each step that leaves the instance alive. All but the
    // process entry must stay constant; that one has to follow the model's routine.
    const WireRecord* r = slot.host->record();
    check(r->magic == wire::RECORD_MAGIC, "record magic changed");
    check(r->version == 1, "record version changed");
    check(r->hostValue == slot.model.hostValue, "record hostValue changed");
    check(r->object != nullptr, "record object is null");
    check(r->word16 == 0, "record word 16 changed");
    for (int32_t w : r->words32) check(w == 0, "record words 32..47 changed");
    check(r->dispatch != nullptr && r->event != nullptr, "record entry is null");
    checkEntry(r, slot.model.routine);
}

// The host calls made since the last check: exactly `expected` opcodes, in
// order, each with the caller's own record and an option of 0.0.
void expectCalls(Slot& slot, std::initializer_list<int32_t> expected) {
    // The host's list only grows, so the new calls are those past seenCalls. With 5 seen and 7 in
    // the list, two are fresh and must match the two expected opcodes in order. Without a callback
    // the expectation shrinks to none. An empty list therefore states that the step must not call
    // the host.
    const std::vector<HostCall>& calls = slot.host->calls;
    const size_t fresh = calls.size() - slot.seenCalls;
    check(fresh == (slot.model.withCallback ? expected.size() : 0), "wrong number of host calls",
          static_cast<long long>(fresh));
    size_t k = slot.seenCalls;
    if (slot.model.withCallback) {
        for (int32_t opcode : expected) {
            const HostCall& call = calls[k++];
            check(call.opcode == opcode, "wrong host call", call.opcode);
            check(call.record == slot.host->record(), "host call with another record");
            check(call.option == 0.0f, "host call option is not 0.0");
        }
    }
    // Moved up at the end, so the next step is judged by its own calls alone.
    slot.seenCalls = calls.size();
}

// Counts from the newest call: 1 is the last one, 2 the one before it. Use it after expectCalls
// has shown that so many exist.
const HostCall& recentCall(const Slot& slot, size_t back) {
    return slot.host->calls[slot.host->calls.size() - back];
}

void expectPlainCall(const HostCall& call) {
    check(call.index == 0 && call.value == 0 && call.pointer == 0, "host call arguments are not zero", call.opcode);
}

// ------------------------------------------------------------ steps --

ModuleLibrary& library() {
    // The entries point straight at the linked-in exports, so the host code runs against the
    // instrumented library without loading anything.
    static ModuleLibrary lib;
    lib.getModuleProperties = &getModuleProperties;
    lib.makeModule = &makeModule;
    return lib;
}

void moduleProperties(Input& in) {
    const int32_t index = in.byte() % 2 == 0 ? 0 : in.i32();
    // Sixteen bytes follow the record as a guard; filled from the input like the rest, they reveal
    // a write past its end.
    unsigned char before[sizeof(WireModuleInfo) + 16];
    for (unsigned char& b : before) b = in.byte();
    unsigned char after[sizeof before];
    std::memcpy(after, before, sizeof after);
    const int32_t answer = library().getModuleProperties(index, after);

    WireModuleInfo was;
    WireModuleInfo now;
    // Copied out rather than cast, since a plain byte array need not be aligned for the record.
    std::memcpy(&was, before, sizeof was);
    std::memcpy(&now, after, sizeof now);
    // Checked ahead of the index, because a refused index must still be told the interface
    // version, while the two host fields must survive in both cases.
    check(now.interfaceVersion == wire::INTERFACE_VERSION, "interfaceVersion not 2230");
    check(now.field12 == was.field12 && now.field16 == was.field16, "host fields of ModuleInfo changed");
    check(std::memcmp(before + sizeof(WireModuleInfo), after + sizeof(WireModuleInfo), 16) == 0,
          "write past ModuleInfo");
    if (index != 0) {
        check(answer == 0, "refused index answered", index);
        check(now.name == was.name && now.id == was.id && now.about == was.about, "refused index wrote texts");
        return;
    }
    check(answer == 1, "index 0 refused");
    check(std::strcmp(now.name, "qz:Vorlix") == 0 && std::strcmp(now.id, "qz:Vorlix") == 0, "module name");
    const char* const kHead = vorlix_host::kVorlixAboutStart;
    check(std::strncmp(now.about, kHead, std::strlen(kHead)) == 0, "about text head");
    int lines = 1;
    size_t length = 0;
    for (const char* c = now.about; *c != '\0'; ++c, ++length) {
        check(*c != '\r', "carriage return in about text");
        if (*c == '\n') ++lines;
    }
    // Seven lines are six newlines and no closing one. The line count is tested first, which
    // ensures the text is not empty before its last character is read.
    check(lines == 7 && now.about[length - 1] != '\n', "about text is not seven lines", lines);
}

// Fills the host's input buffers from the input; Thresh mostly holds one
// value so that blocks at any offset meet it.
void fillInputs(Slot& slot, Input& in) {
    std::vector<vorlix_host::AudioPin>& pins = slot.host->audioPins();
    std::vector<float>& signal = pins[0].samples;
    std::vector<float>& thresh = pins[1].samples;
    const float t = sample(in);
    const bool varyThresh = in.byte() % 4 == 0;
    // A block takes its threshold from its first sample, so varying values make the chosen offset
    // matter.
    for (size_t k = 0; k < thresh.size(); ++k) thresh[k] = varyThresh ? sample(in) : t;
    // When the input runs out the rest is a ramp: -2.0 at sample 0, about 0 at sample 20, rising
    // by 0.1. Short inputs thus still give signals of both signs.
    for (size_t k = 0; k < signal.size(); ++k) signal[k] = in.done() ? static_cast<float>(k) * 0.1f - 2.0f : sample(in);
}

void connectBuffers(Slot& slot, Input& in) {
    HostInstance& host = *slot.host;
    // Mostly 0 to 64 frames, and for a quarter of the byte values 0 to 2048. Empty buffers are
    // allowed.
    const size_t frames = in.byte() % 4 == 0 ? in.u16() % 2049 : in.byte() % 65;
    host.connectAudioPins(frames);
    check(host.audioPins().size() == 3, "the saturator does not describe three audio pins");
    for (size_t k = 0; k < 3; ++k) check(host.audioPins()[k].describeIndex == static_cast<int32_t>(k), "pin order");
    slot.inPlace = in.byte() % 4 == 0;
    // Rebinding has to follow connectAudioPins, which sets up the pins and buffers it refers to.
    if (slot.inPlace) host.rebind(2, host.buffer(0));
    fillInputs(slot, in);
    expectCalls(slot, {});
}

// Two cases give 3, the true number of pins, so that most sequences get a working table. The
// others give -2 to 5, 0 to 4096, a negative number (the sign bit is forced on), or 2^30 to 2^31 -
// 1, which must be refused.
intptr_t decodePinCount(Input& in) {
    switch (in.byte() % 6) {
        case 0: case 1: return 3;
        case 2: return in.byte() % 8 - 2;
        case 3: return in.u16() % (kMaxPins + 1);
        case 4: return in.i32() | INT32_MIN;
        default: return kRefusedPins + (in.i32() & 0x3fffffff);
    }
}

void setAnswers(Slot& slot, Input& in) {
    slot.host->pinCountAnswer = decodePinCount(in);
    slot.host->stampAnswer = in.i32();
    const int32_t pinValue = in.i32();
    // Never asked: every saturator pin has a variable of its own.
    slot.host->pinValueAnswer = [pinValue](int32_t) { return pinValue; };
}

void closeSlot(Slot& slot) {
    // The call list belongs to the host instance, so it has to be checked before the instance is
    // dropped.
    check(slot.host->close() == 1, "OP_CLOSE did not answer 1");
    check(slot.host->calls.size() == slot.seenCalls, "OP_CLOSE called the host");
    slot.host.reset();
}

void create(Slot& slot, Input& in) {
    // An instance still in the slot is closed first, with the same checks as any other close.
    if (slot.host) closeSlot(slot);
    const uint8_t mode = in.byte();
    const bool withCallback = mode % 8 != 0;
    int32_t index = 0;
    int32_t kind = 1;
    // For one mode byte in five, index and kind may be wrong; otherwise both are the accepted pair
    // 0 and 1.
    if (mode % 5 == 0) {
        index = in.smallOrAny(-1, 3);
        kind = in.smallOrAny(0, 3);
    }
    const intptr_t hostValue = in.i32();
    auto host = std::make_unique<HostInstance>(library());
    const bool made = host->create(withCallback, hostValue, index, kind);
    // Both numbers are packed into the detail printed on failure: index 2 with kind 3 shows as 35.
    check(made == (index == 0 && kind == 1), "makeModule answer for index/kind", index * 16LL + kind);
    if (!made) return;
    slot.host = std::move(host);
    // The model must be fresh before checkRecord, which compares the host value and expects the
    // idle routine. Callback and host value are what creation decides; the rest keeps its
    // defaults.
    slot.model = Model{};
    slot.model.withCallback = withCallback;
    slot.model.hostValue = hostValue;
    slot.seenCalls = 0;
    checkRecord(slot);
    setAnswers(slot, in);
    connectBuffers(slot, in);
    expectCalls(slot, {});
}

void open(Slot& slot) {
    Model& m = slot.model;
    // This is the answer the host will give when asked. With no callback it cannot be asked, so
    // the count is 0 and no table is made.
    const int32_t count = m.withCallback ? static_cast<int32_t>(slot.host->pinCountAnswer) : 0;
    const Routine before = m.routine;
    const intptr_t answer = slot.host->dispatch(wire::OP_OPEN);
    check(answer == 0, "OP_OPEN did not answer 0");
    // The library asks for the count and stops there: table, states and routine stay as they were
    // before the call.
    if (count >= kRefusedPins) {  // refused table: open stops, nothing changes
        expectCalls(slot, {wire::HOST_PIN_COUNT});
        expectPlainCall(recentCall(slot, 1));
        return;
    }
    // A positive count brings a new table with its states stopped. Zero or a negative count leaves
    // an earlier table in place, yet the routine is installed all the same.
    if (count > 0) {
        m.tableCount = count;
        for (int32_t& s : m.states) s = wire::STATE_STOPPED;
    }
    m.routine = Routine::Saturate;
    // A change of routine is announced only when there is one, so opening twice in a row gives the
    // second call just the pin count question.
    if (before != Routine::Saturate) {
        expectCalls(slot, {wire::HOST_PIN_COUNT, wire::HOST_PROCESS_CHANGED});
    } else {
        expectCalls(slot, {wire::HOST_PIN_COUNT});
    }
    if (m.withCallback) expectPlainCall(recentCall(slot, 1));
}

void checkPinInfo(const unsigned char* before, const unsigned char* after, size_t size, int32_t index,
                  intptr_t answer, Slot& slot) {
    // Built from the host's own bytes with only the described fields replaced, then compared
    // whole, so a stray write anywhere in the record is found. The size must not exceed these 64
    // bytes.
    unsigned char expected[64];
    std::memcpy(expected, before, size);
    if (index >= 0 && index <= 2) {
        check(answer == 1, "OP_PIN_INFO refused a pin", index);
        WirePinInfo pin;
        std::memcpy(&pin, before, sizeof pin);
        pin.variable = slot.host->audioPins()[static_cast<size_t>(index)].variable;
        pin.direction = index == 2 ? wire::PIN_OUT : wire::PIN_IN;
        pin.dataType = wire::PIN_TYPE_AUDIO;
        WirePinInfo got;
        std::memcpy(&got, after, sizeof got);
        static const char* const kNames[] = {"Signal", "Thresh", "Output"};
        check(got.name != nullptr && std::strcmp(got.name, kNames[index]) == 0, "pin name", index);
        // The text has been checked, but where the library keeps it cannot be predicted, so the
        // pointer is taken from the answer.
        pin.name = got.name;
        if (index < 2) {
            check(got.defaultText != nullptr && std::strcmp(got.defaultText, index == 0 ? "0" : "5") == 0,
                  "pin default text", index);
            pin.defaultText = got.defaultText;
        }
        // Only the described fields change; the spare words, the flags,
        // Output's default text and the padding keep the host's bytes.
        std::memcpy(expected + offsetof(WirePinInfo, variable), &pin.variable, sizeof pin.variable);
        std::memcpy(expected + offsetof(WirePinInfo, direction), &pin.direction, sizeof pin.direction);
        std::memcpy(expected + offsetof(WirePinInfo, dataType), &pin.dataType, sizeof pin.dataType);
        std::memcpy(expected + offsetof(WirePinInfo, name), &pin.name, sizeof pin.name);
        std::memcpy(expected + offsetof(WirePinInfo, defaultText), &pin.defaultText, sizeof pin.defaultText);
    } else {
        // For other indexes nothing is replaced, and the final comparison then demands a record
        // that was not written at all.
        check(answer == 0, "OP_PIN_INFO answered a pin that does not exist", index);
    }
    check(std::memcmp(expected, after, size) == 0, "OP_PIN_INFO wrote outside the described fields", index);
}

void checkRoutineField(Slot& slot, intptr_t answer) {
    if (sharedRoutineAnswer == 0) sharedRoutineAnswer = answer;
    check(answer == sharedRoutineAnswer, "OP_ROUTINE_FIELD answer moved");
    WireRoutineField info;
    std::memcpy(&info, reinterpret_cast<const void*>(answer), sizeof info);
    // The entry pointer and three 32-bit words, rounded up to the pointer's alignment: 8 + 12
    // gives 24 with 8-byte pointers, 4 + 12 gives 16 with 4-byte ones.
    const size_t width =
        (sizeof(WireProcess) + 12 + alignof(WireProcess) - 1) / alignof(WireProcess) * alignof(WireProcess);
    check(info.kind == 1 && info.width == static_cast<int32_t>(width) && info.word12 == 0, "routine field words");
    WireProcess entry;
    int32_t companions[3];
    std::memcpy(&entry, reinterpret_cast<const void*>(info.address), sizeof entry);
    std::memcpy(companions, reinterpret_cast<const unsigned char*>(info.address) + sizeof entry, sizeof companions);
    // The answer's address is shared by all instances but must show this instance's routine, so it
    // has to be checked right after the call.
    check(entry == slot.host->record()->process, "routine field does not hold record.process");
    check(companions[0] == 0 && companions[1] == 0 && companions[2] == 0, "routine field companions");
}

void dispatch(Slot& slot, Input& in) {
    const uint8_t b = in.byte();
    // Most bytes give -2 to 15, around the known opcodes; from 232 up any 32-bit number is tried.
    const int32_t opcode = b < 232 ? static_cast<int32_t>(b % 18) - 2 : in.i32();
    // Closing and opening leave before further input is read: they have checks of their own, and a
    // closed slot has no instance left for the checks at the end.
    if (opcode == wire::OP_CLOSE) return closeSlot(slot);
    if (opcode == wire::OP_OPEN) return open(slot);
    const int32_t index = in.smallOrAny(-2, 7);
    const int32_t value = in.smallOrAny(-2, 2100);
    const float option = in.rawFloat();
    // The host's record behind the pointer: PinInfo-sized and then some,
    // holding whatever the host had there.
    alignas(8) unsigned char before[64];
    const uint8_t fillByte = in.byte();
    // Steps of 37 make neighbouring bytes differ, so a shifted or partly written field cannot pass
    // for the old contents.
    for (size_t k = 0; k < sizeof before; ++k) before[k] = static_cast<unsigned char>(fillByte + k * 37);
    alignas(8) unsigned char record[sizeof before];
    std::memcpy(record, before, sizeof record);

    const intptr_t answer = slot.host->dispatch(opcode, index, value, record, option);
    switch (opcode) {
        case wire::OP_PIN_INFO:
            checkPinInfo(before, record, sizeof record, index, answer, slot);
            break;
        case wire::OP_ROUTINE_FIELD:
            checkRoutineField(slot, answer);
            check(std::memcmp(before, record, sizeof record) == 0, "OP_ROUTINE_FIELD wrote the host's record");
            break;
        default:
            // Taken as it comes, zero and negative included. A countdown already running is not
            // touched; the new size counts from the next one.
            if (opcode == wire::OP_BLOCK_SIZE) slot.model.blockSize = value;
            check(answer == 0, "opcode answered other than 0", opcode);
            check(std::memcmp(before, record, sizeof record) == 0, "opcode wrote the host's record", opcode);
            break;
    }
    expectCalls(slot, {});
}

void stateEvent(Slot& slot, const WireEvent& e) {
    Model& m = slot.model;
    const int64_t position = e.target;
    // An event for a pin outside the table, or past the three modelled, must not reach the host.
    if (position < 0 || position >= m.tableCount || position >= 3) return expectCalls(slot, {});
    const auto p = static_cast<size_t>(position);
    m.states[p] = e.value;
    // With a table of one or two records the state is stored, but no routine is chosen and nothing
    // is announced.
    if (m.tableCount >= 3) {
        // Signal's state alone decides, whichever pin the event named: an event for pin 1
        // announces the state of pin 0 again.
        const int32_t s = m.states[0];
        const Routine next = s >= wire::STATE_STREAMING ? Routine::Saturate : Routine::Settling;
        // The countdown starts afresh with each such event, even when the routine is already
        // settling.
        if (next == Routine::Settling) m.countdown = m.blockSize;
        const bool changed = next != m.routine;
        m.routine = next;
        if (changed) {
            expectCalls(slot, {wire::HOST_STAMP, wire::HOST_PIN_STATE, wire::HOST_PROCESS_CHANGED});
        } else {
            expectCalls(slot, {wire::HOST_STAMP, wire::HOST_PIN_STATE});
        }
        if (m.withCallback) {
            // The process change, if there is one, is the newest call, which puts the pin state
            // announcement second from the end instead of last.
            const HostCall& announce = recentCall(slot, changed ? 2 : 1);
            check(announce.index == 2 && announce.value == s && announce.pointer == slot.host->stampAnswer,
                  "HOST_PIN_STATE arguments", s);
            expectPlainCall(recentCall(slot, changed ? 3 : 2));
            if (changed) expectPlainCall(recentCall(slot, 1));
        }
    } else {
        expectCalls(slot, {});
    }
    // This state lasts for one event only. It is put back after the decision and the announcement,
    // which still have to see the value sent.
    if (e.value == wire::STATE_ONE_CHANGE) m.states[p] = wire::STATE_STOPPED;
}

void event(Slot& slot, Input& in) {
    static const int32_t kTypes[] = {0, 0, 0, 0, 2, 21, 1, 3, 22};
    const uint8_t b = in.byte();
    WireEvent e;
    std::memset(&e, 0, sizeof e);  // padding included, for the comparison below
    // Bytes below 240 pick from the table, where repeated entries come up more often; the rest try
    // any number at all.
    e.type = b < 240 ? kTypes[b % (sizeof kTypes / sizeof kTypes[0])] : in.i32();
    e.value = in.smallOrAny(-1, 5);
    e.param = in.i32();
    e.extra = in.u16();
    e.pad14 = in.u16();
    // A routine event may only name the module's own parameterless
    // routines, and the saturator has none: such events carry 0.
    e.target = e.type == wire::EVENT_RUN_ROUTINE ? 0 : in.smallOrAny(-2, 8);
    // The library gets the host's own record, so a copy is kept to show that it was only read.
    unsigned char sent[sizeof e];
    std::memcpy(sent, &e, sizeof e);
    slot.host->event(e);
    check(std::memcmp(sent, &e, sizeof e) == 0, "the event record was written");
    if (e.type == wire::EVENT_PIN_STATE) return stateEvent(slot, e);
    expectCalls(slot, {});
}

void process(Slot& slot, Input& in) {
    HostInstance& host = *slot.host;
    std::vector<vorlix_host::AudioPin>& pins = host.audioPins();
    const size_t frames = pins[0].samples.size();
    // The block always fits: with 64 frames and an offset of 60 the count is 0 to 4. The + 1
    // allows an offset at the very end and avoids dividing by zero for empty buffers.
    const auto offset = static_cast<int32_t>(in.u16() % (frames + 1));
    const auto count = static_cast<int32_t>(in.u16() % (frames - static_cast<size_t>(offset) + 1));
    // Copies from before the call. In place the library overwrites Signal, so the expected output
    // can only be worked out from these.
    const std::vector<float> signal = pins[0].samples;
    const std::vector<float> thresh = pins[1].samples;
    const std::vector<float> output = pins[2].samples;

    host.process(offset, count);

    // The buffer the output went to, and what every buffer must now hold.
    std::vector<float> expectSignal = signal;
    std::vector<float> expectOutput = output;
    Model& m = slot.model;
    // An idle instance or an empty block must leave the buffers alone. The count test also ensures
    // that the offset names an existing sample when the threshold is read.
    if (m.routine != Routine::Idle && count > 0) {
        std::vector<float>& target = slot.inPlace ? expectSignal : expectOutput;
        // One threshold serves the whole block, taken at its first sample, even where the Thresh
        // buffer varies.
        const float t = thresh[static_cast<size_t>(offset)];
        for (int32_t k = offset; k < offset + count; ++k)
            target[static_cast<size_t>(k)] = vorlix_host::literalSaturate(signal[static_cast<size_t>(k)], t);
    }
    // Whole buffers are compared, so samples before and after the block must be unchanged as well.
    for (size_t k = 0; k < frames; ++k) {
        check(vorlix_host::sameSample(pins[0].samples[k], expectSignal[k]), "Signal buffer sample", static_cast<long long>(k));
        check(vorlix_host::sameSample(pins[1].samples[k], thresh[k]), "Thresh buffer sample", static_cast<long long>(k));
        check(vorlix_host::sameSample(pins[2].samples[k], expectOutput[k]), "Output buffer sample", static_cast<long long>(k));
    }

    // Both Settling and Saturate process sound; only Settling counts samples and may call the
    // host.
    if (m.routine != Routine::Settling) return expectCalls(slot, {});
    // The countdown falls by the count and stops at the lowest value.
    m.countdown = m.countdown < INT32_MIN + count ? INT32_MIN : m.countdown - count;
    if (m.countdown > 0) return expectCalls(slot, {});
    // The model stays in Settling here, so each later block is expected to report again until an
    // event or an open changes the routine or the countdown.
    expectCalls(slot, {wire::HOST_SETTLED});
    if (m.withCallback) expectPlainCall(recentCall(slot, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // New slots for each input, so instances do not carry over and a crash file can be replayed by
    // itself.
    Slot slots[kSlots];
    while (!in.done()) {
        const uint8_t op = in.byte();
        // The high four bits choose the slot and the low three the step: 0x21 creates an instance
        // in slot 2.
        Slot& slot = slots[(op >> 4) % kSlots];
        switch (op % 8) {
            case 0: moduleProperties(in); continue;
            case 1: create(slot, in); continue;
            default: break;
        }
        // The byte is simply skipped for an empty slot, and decoding goes on with the next one.
        if (!slot.host) continue;  // the other steps need a live instance
        switch (op % 8) {
            case 2: dispatch(slot, in); break;
            case 3: event(slot, in); break;
            case 4: case 5: process(slot, in); break;
            case 6: connectBuffers(slot, in); break;
            default:
                if (in.byte() % 2 == 0) {
                    setAnswers(slot, in);
                } else {
                    fillInputs(slot, in);
                }
                break;
        }
        // A dispatch may have closed the instance, in which case there is no record left to look
        // at.
        if (slot.host) checkRecord(slot);
    }
    // Instances left over are closed with the checks of closeSlot, so each input also exercises
    // closing in whatever state it ended.
    for (Slot& slot : slots)
        if (slot.host) closeSlot(slot);
    return 0;
}
