// Opening, the dispatcher's opcodes, the routine-field answer and closing.
#include <cmath>
#include <cstring>

#include "check.h"
#include "rig.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;
using vorlix_host::WireRecord;

namespace {

// Each pin count gets a fresh instance, and the verdict comes from the calls the rig's host
// recorded: the count must be asked for once, and a pin asked about must lie in 0 to pins - 1.
// With 3 pins, indices 0 to 2 pass; with 0 or -1 that range is empty, so a single HOST_PIN_VALUE
// call fails the check.
void openWithCallbackCheck(CheckContext& context, Verdict& verdict) {
    // The host may report more or fewer pins than the module describes.
    for (intptr_t pins : {3, 0, 1, 2, 5, -1, 64}) {
        Rig rig(context.library);
        if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
        rig.host.pinCountAnswer = pins;
        rig.findAudioPins();
        rig.open();
        verdict.expect(rig.host.count(w::HOST_PIN_COUNT) == 1, "with %lld host pins, HOST_PIN_COUNT asked %d times, not once",
                       static_cast<long long>(pins), rig.host.count(w::HOST_PIN_COUNT));
        for (const auto& call : rig.host.calls) {
            if (call.opcode != w::HOST_PIN_VALUE) continue;
            verdict.expect(call.index >= 0 && call.index < pins, "with %lld host pins, HOST_PIN_VALUE asked for pin %d",
                           static_cast<long long>(pins), call.index);
        }
        verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
        rig.report(verdict);
    }
}

void openWithoutCallbackCheck(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library, false);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) without a callback answered null")) return;
    rig.findAudioPins();
    rig.open();
    // The buffers must outlive both process calls, because the module gets at them through the
    // pointers stored in the pin variables. 256 samples cover both calls: 0 + 256 = 256 and 10 +
    // 100 = 110.
    std::vector<std::vector<float>> buffers(rig.host.audioPins().size(), std::vector<float>(256, 0.25f));
    for (size_t p = 0; p < buffers.size(); ++p) *rig.variable(p) = buffers[p].data();
    rig.process(0, 256);
    rig.process(10, 100);
    verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
    rig.report(verdict);
}

// Opcodes that carry no meaning for the module, and the ones that only store
// a value, answer 0, call nothing, and leave the record alone.
void quietOpcodes(Rig& rig, Verdict& verdict, const char* when) {
    struct Call {
        int32_t opcode, index, value;
        float option;
    };
    // The last two rows matter: after the zero, negative, NaN and 1 << 30 values, the table ends
    // with a block size of 1024 and a rate of 44100, so an instance that stores them goes into the
    // following open with ordinary settings. New odd values belong above those rows.
    const Call calls[] = {{4, 0, 0, 0.0f},      {5, 1, 1, 0.0f},       {7, 0, 0, 0.0f},     {9, 2, 3, 0.0f},
                          {10, 0, 0, 0.0f},     {11, 0, 0, 0.0f},      {14, 0, 0, 0.0f},    {-1, 0, 0, 0.0f},
                          {1000, 5, 5, 1.0f},   {INT32_MIN, 0, 0, 0.0f}, {w::OP_OPCODE8, 0, 0, 0.0f},
                          {w::OP_OPCODE8, -1, 0, 0.0f}, {w::OP_OPCODE8, 3, 0, 0.0f}, {w::OP_OPCODE12, 1, 2, 0.0f},
                          {w::OP_SAMPLE_RATE, 0, 0, 48000.0f}, {w::OP_SAMPLE_RATE, 0, 0, 0.0f},
                          {w::OP_SAMPLE_RATE, 0, 0, -1.0f}, {w::OP_SAMPLE_RATE, 0, 0, NAN},
                          {w::OP_BLOCK_SIZE, 0, 0, 0.0f}, {w::OP_BLOCK_SIZE, 0, -5, 0.0f},
                          {w::OP_BLOCK_SIZE, 0, 1 << 30, 0.0f}, {w::OP_BLOCK_SIZE, 0, 1024, 0.0f},
                          {w::OP_SAMPLE_RATE, 0, 0, 44100.0f}};
    for (const Call& call : calls) {
        WireRecord before;
        // Taken afresh for each call, since OP_OPEN may change the record between two passes over
        // the table. The comparison below is on raw bytes, so a write outside the named fields
        // shows as well.
        std::memcpy(&before, rig.record(), sizeof before);
        // The host's list still holds the calls made during open, so only the growth across this
        // one dispatch counts.
        const size_t heard = rig.host.calls.size();
        const intptr_t answer = rig.dispatch(call.opcode, call.index, call.value, nullptr, call.option);
        verdict.expect(answer == 0, "%s: opcode %d answered %lld, not 0", when, call.opcode, static_cast<long long>(answer));
        verdict.expect(rig.host.calls.size() == heard, "%s: opcode %d called the host", when, call.opcode);
        verdict.expect(std::memcmp(&before, rig.record(), sizeof before) == 0, "%s: opcode %d changed the record", when,
                       call.opcode);
    }
}

void opcodesCheck(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    quietOpcodes(rig, verdict, "before open");
    rig.findAudioPins();
    rig.open();
    quietOpcodes(rig, verdict, "after open");
    rig.report(verdict);
}

// Laid over memory that the module hands back, so the order and size of the fields are the
// contract. The address starts at offset 8; the last word falls at offset 12 with 4-byte pointers
// and at 16 with 8-byte ones.
struct RoutineField {
    int32_t kind;
    int32_t width;
    intptr_t address;
    int32_t word12;
};

// The routine field a record names: the installed entry, then three zero
// words.
void checkRoutineField(Rig& rig, const RoutineField& answer, Verdict& verdict, const char* when) {
    verdict.expect(answer.kind == 1, "%s: word 0 is %d, not 1", when, answer.kind);
    // The field is one code pointer and three 32-bit words: 4 + 12 = 16 bytes, or 8 + 12 = 20. In
    // a 64-bit build 24 passes too, which is 20 rounded up to the pointer's alignment of 8.
    const int32_t expectedWidth = sizeof(void*) == 4 ? 16 : static_cast<int32_t>(sizeof(void*) + 12);
    verdict.expect(answer.width == expectedWidth || (sizeof(void*) == 8 && answer.width == 24),
                   "%s: width %d, not %d", when, answer.width, expectedWidth);
    verdict.expect(answer.word12 == 0, "%s: word 3 is %d, not 0", when, answer.word12);
    if (!verdict.expect(answer.address != 0, "%s: the field address is null", when)) return;
    vorlix_host::WireProcess entry;
    std::memcpy(&entry, reinterpret_cast<const void*>(answer.address), sizeof entry);
    verdict.expect(entry == rig.record()->process, "%s: the field's entry is not record.process", when);
    int32_t companions[3];
    // Starts right behind the entry and reads 12 bytes, so with 8-byte pointers it stops at byte
    // 20 and does not look at the padding a 24-byte field would have.
    std::memcpy(companions, reinterpret_cast<const char*>(answer.address) + sizeof entry, sizeof companions);
    verdict.expect(companions[0] == 0 && companions[1] == 0 && companions[2] == 0,
                   "%s: the field's companion words are not 0", when);
}

void routineFieldCheck(CheckContext& context, Verdict& verdict) {
    Rig first(context.library);
    Rig second(context.library);
    if (!verdict.expect(first.created() && second.created(), "makeModule(0, 1) answered null")) return;
    const intptr_t a = first.dispatch(w::OP_ROUTINE_FIELD);
    if (!verdict.expect(a != 0, "OP_ROUTINE_FIELD answered 0")) return;
    // A copy, not a reference: both instances are expected to answer with the same storage, so the
    // second one's dispatch overwrites what this pointer leads to. Read through the shared
    // pointer, the two field addresses would look equal.
    const RoutineField firstAnswer = *reinterpret_cast<const RoutineField*>(a);
    checkRoutineField(first, firstAnswer, verdict, "constructed");
    first.findAudioPins();
    first.open();
    // Asked again after open and compared with the record as it is now, so the field has to follow
    // if opening installs another entry in record.process.
    checkRoutineField(first, *reinterpret_cast<const RoutineField*>(first.dispatch(w::OP_ROUTINE_FIELD)), verdict, "opened");
    const intptr_t b = second.dispatch(w::OP_ROUTINE_FIELD);
    verdict.expect(a == b, "two instances got different answer records");
    const RoutineField secondAnswer = *reinterpret_cast<const RoutineField*>(b);
    verdict.expect(secondAnswer.address != firstAnswer.address, "two instances name the same routine field");
    checkRoutineField(second, secondAnswer, verdict, "second instance");
    first.report(verdict);
    second.report(verdict);
}

// The two remainders give a cycle of six rounds that covers the four cases: round 0 has a callback
// and is not opened, round 1 has one and is opened, round 2 has neither, and round 5 is opened
// without a callback. 300 rounds repeat that cycle 50 times.
void closeCheck(CheckContext& context, Verdict& verdict) {
    for (int round = 0; round < 300; ++round) {
        const bool withCallback = round % 3 != 2;
        Rig rig(context.library, withCallback);
        if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
        if (round % 2 == 1) {
            rig.findAudioPins();
            rig.open();
        }
        const intptr_t answer = rig.close();
        verdict.expect(answer == 1, "OP_CLOSE answered %lld, not 1", static_cast<long long>(answer));
        rig.report(verdict);
    }
}

}  // namespace

// The floating-point sweep skips checks by name, among them those starting with open.huge-counts,
// so a new check here must not take that prefix unless its calls are to be left out there.
void addDispatchChecks(std::vector<Check>& checks) {
    checks.push_back({"open.callback",
                      "OP_OPEN with host pin counts of 3, 0, 1, 2, 5, -1 and 64",
                      openWithCallbackCheck});
    checks.push_back({"open.no-callback",
                      "OP_OPEN, processing and events with no host callback at all",
                      openWithoutCallbackCheck});
    checks.push_back({"dispatch.opcodes",
                      "unknown and storing opcodes answer 0, call nothing and leave the record alone",
                      opcodesCheck});
    checks.push_back({"dispatch.routine-field",
                      "the shared routine-field answer: 1, the field's width and address, 0; the field holds record.process",
                      routineFieldCheck});
    checks.push_back({"close",
                      "OP_CLOSE answers 1, opened or not, with or without a callback",
                      closeCheck});
}

}  // namespace vorlix_tool
