// The pin-table build is the one place where numbers from the host and from
// a module's descriptions size and index an array. The saturator always
// describes the same three pins, so this target drives the framework through
// the test module, whose descriptions the input chooses: any data type, any
// flags, with or without a variable, under any host pin count. After every
// open and event it compares the table with the build written out here,
// record by record, and checks the host calls and the describe calls made.
//
// The test module and the framework are linked in with the fuzzer's
// instrumentation; this file reaches them through exported names only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host_instance.h"
#include "module_library.h"
#include "pin_test_module_api.h"
#include "wire_layout.h"

using vorlix_host::HostCall;
using vorlix_host::HostInstance;
using vorlix_host::ModuleLibrary;
using vorlix_host::WireCallback;
using vorlix_host::WireEvent;
using vorlix_host::WireRecord;
namespace wire = vorlix_host::wire;

extern "C" int32_t getModuleProperties(int32_t index, void* info);
extern "C" WireRecord* makeModule(int32_t index, int32_t kind, WireCallback callback, intptr_t hostValue);
extern "C" void testSetPins(const TestPinSpec* pins, int32_t count);
extern "C" int32_t testTableSize(void* object);
extern "C" int32_t testPinRecord(void* object, int32_t position, TestPinView* view);
extern "C" void* testVariable(void* object, int32_t describeIndex);
extern "C" const char* testJournal();
extern "C" void testClearJournal();
extern "C" void testSetStateOverwrite(int32_t state);
extern "C" intptr_t testRoutine();

namespace {

using fuzz::check;
using fuzz::fail;
using fuzz::Input;

constexpr int32_t kMaxPins = 4096;
constexpr int32_t kRefusedPins = int32_t{1} << 30;  // a table this large never fits in 32 bits

// One record as the build must leave it.
struct Record {
    bool filled = false;
    int32_t dataType = 0;
    int32_t state = 0;
    bool hasVariable = false;  // points at the module's variable for describe index `describeIndex`
    int32_t describeIndex = 0;
    bool ownStorage = false;   // points at its own storage
    uint32_t storage = 0;
};

struct Instance {
    std::unique_ptr<HostInstance> host;
    bool withCallback = true;
    int32_t pinValueBase = 0;
    std::vector<Record> table;  // empty: no table
};

std::vector<TestPinSpec> descriptions;

// The host's pin values: a base plus the index, wrapping rather than
// overflowing.
int32_t wrappingSum(int32_t a, int32_t b) {
    const uint32_t sum = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    int32_t v;
    std::memcpy(&v, &sum, sizeof v);
    return v;
}

bool skipped(int32_t flags) { return (flags & wire::PIN_SKIP) != 0 && (flags & wire::PIN_KEEP) == 0; }

// What a record's own storage holds, or false for a type that has none.
bool ownStorage(int32_t dataType, int32_t position, const Instance& in, uint32_t& storage,
                std::vector<int32_t>& valueCalls) {
    switch (dataType) {
        case wire::PIN_TYPE_INT16: case wire::PIN_TYPE_BYTE: case wire::PIN_TYPE_FLOAT: case wire::PIN_TYPE_INT32:
            storage = 0;
            return true;
        case wire::PIN_TYPE_AUDIO:
            storage = in.withCallback ? static_cast<uint32_t>(wrappingSum(in.pinValueBase, position)) : 0;
            if (in.withCallback) valueCalls.push_back(position);
            return true;
        default:
            return false;
    }
}

// The build, step by step as the base open does it: the describe calls it
// makes, the HOST_PIN_VALUE indices it asks, and the table it leaves.
void modelOpen(Instance& in, int32_t count, std::string& describes, std::vector<int32_t>& valueCalls) {
    auto describe = [&](int32_t n, TestPinSpec& description) {
        describes += (describes.empty() ? "" : " ") + std::string("describe(") + std::to_string(n) + ",clear)";
        description = TestPinSpec{0, 0, 0};
        if (n < 0 || static_cast<size_t>(n) >= descriptions.size()) return false;
        description = descriptions[static_cast<size_t>(n)];
        return true;
    };
    if (count >= kRefusedPins) return;  // refused: nothing else happens
    if (count > 0) in.table.assign(static_cast<size_t>(count), Record{});
    TestPinSpec description{};
    int32_t n = 0;
    int32_t i = 0;
    if (describe(0, description)) {
        for (;;) {
            if (i >= count) break;
            if (!skipped(description.flags)) {
                Record& r = in.table[static_cast<size_t>(i)];
                r = Record{};
                r.filled = true;
                r.dataType = description.dataType;
                if (description.hasVariable) {
                    r.hasVariable = true;
                    r.describeIndex = n;
                } else {
                    r.ownStorage = ownStorage(description.dataType, i, in, r.storage, valueCalls);
                }
                ++i;
            }
            ++n;
            if (!describe(n, description)) break;
        }
    }
    describe(n - 1, description);
    if (skipped(description.flags) || (description.flags & wire::PIN_REPEAT_LAST) == 0 || i >= count) return;
    for (; i < count; ++i) {
        Record& r = in.table[static_cast<size_t>(i)];
        r = Record{};
        r.filled = true;
        r.dataType = description.dataType;
        r.ownStorage = ownStorage(description.dataType, i, in, r.storage, valueCalls);
    }
}

void checkTable(const Instance& in) {
    void* object = in.host->record()->object;
    const auto size = static_cast<int32_t>(in.table.size());
    check(testTableSize(object) == size, "table size", testTableSize(object));
    TestPinView v{};
    check(testPinRecord(object, -1, &v) == 0 && testPinRecord(object, size, &v) == 0, "record outside the table");
    for (int32_t p = 0; p < size; ++p) {
        const Record& r = in.table[static_cast<size_t>(p)];
        check(testPinRecord(object, p, &v) == 1, "record missing", p);
        check(v.filled == (r.filled ? 1 : 0), "record filled or not", p);
        if (!r.filled) continue;
        check(v.index == p && v.owner == object && v.dataType == r.dataType && v.state == r.state, "record fields", p);
        uint32_t storage;
        std::memcpy(&storage, v.storage, sizeof storage);
        if (r.hasVariable) {
            check(v.variable == testVariable(object, r.describeIndex) && storage == 0, "record variable", p);
        } else if (r.ownStorage) {
            check(v.variableIsStorage == 1 && storage == r.storage, "record own storage", p);
        } else {
            check(v.variable == nullptr, "record without storage has a variable", p);
        }
    }
}

void newCalls(Instance& in, size_t from, std::vector<HostCall>& out) {
    out.assign(in.host->calls.begin() + static_cast<std::ptrdiff_t>(from), in.host->calls.end());
    for (const HostCall& c : out) {
        check(c.record == in.host->record() && c.option == 0.0f, "host call record or option");
    }
}

ModuleLibrary& library() {
    static ModuleLibrary lib;
    lib.getModuleProperties = &getModuleProperties;
    lib.makeModule = &makeModule;
    return lib;
}

void setDescriptions(Input& input) {
    static const int32_t kTypes[] = {0, 4, 5, 6, 8, 1, 2, 3, 7, -1, 9};
    const size_t n = input.byte() % 9;
    descriptions.clear();
    for (size_t k = 0; k < n; ++k) {
        TestPinSpec s{};
        const uint8_t t = input.byte();
        s.dataType = t < 240 ? kTypes[t % (sizeof kTypes / sizeof kTypes[0])] : input.i32();
        const uint8_t f = input.byte();
        s.flags = ((f & 1) ? wire::PIN_REPEAT_LAST : 0) | ((f & 2) ? wire::PIN_SKIP : 0) |
                  ((f & 4) ? wire::PIN_KEEP : 0) | ((f & 8) ? (input.i32() & ~0x8408) : 0);
        s.hasVariable = (f & 16) ? 1 : 0;
        descriptions.push_back(s);
    }
    testSetPins(descriptions.data(), static_cast<int32_t>(descriptions.size()));
}

void open(Instance& in, Input& input) {
    const uint8_t mode = input.byte();
    int32_t count = mode % 4 == 0 ? input.smallOrAny(-2, 70) : static_cast<int32_t>(descriptions.size()) + mode % 5 - 1;
    // Any count up to a bound that keeps a run fast, or one too large to fit.
    if (count > kMaxPins && count < kRefusedPins) count %= kMaxPins + 1;
    if (mode % 17 == 16) count = kRefusedPins + (input.i32() & 0x3fffffff);
    in.pinValueBase = input.i32();
    in.host->pinCountAnswer = count;
    const int32_t base = in.pinValueBase;
    in.host->pinValueAnswer = [base](int32_t index) { return wrappingSum(base, index); };

    std::string describes;
    std::vector<int32_t> valueCalls;
    modelOpen(in, in.withCallback ? count : 0, describes, valueCalls);
    testClearJournal();
    const size_t before = in.host->calls.size();
    check(in.host->dispatch(wire::OP_OPEN) == 0, "OP_OPEN answer");
    check(describes == testJournal(), "describe calls differ from the build's");

    std::vector<HostCall> calls;
    newCalls(in, before, calls);
    check(calls.size() == (in.withCallback ? 1 + valueCalls.size() : 0), "host calls at open", static_cast<long long>(calls.size()));
    for (size_t k = 0; k < calls.size(); ++k) {
        const HostCall& c = calls[k];
        if (k == 0) {
            check(c.opcode == wire::HOST_PIN_COUNT && c.index == 0, "HOST_PIN_COUNT first");
        } else {
            check(c.opcode == wire::HOST_PIN_VALUE && c.index == valueCalls[k - 1] && c.value == 0 && c.pointer == 0,
                  "HOST_PIN_VALUE order", c.index);
        }
    }
    checkTable(in);
}

void stateEvent(Instance& in, Input& input) {
    WireEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = wire::EVENT_PIN_STATE;
    e.value = input.smallOrAny(-1, 5);
    e.target = input.smallOrAny(-2, 72);
    const int32_t overwrite = input.byte() % 4 == 0 ? input.smallOrAny(-1, 5) : 0;
    testSetStateOverwrite(overwrite);
    testClearJournal();
    const size_t before = in.host->calls.size();
    in.host->event(e);
    testSetStateOverwrite(0);
    std::string expected;
    const int64_t p = e.target;
    if (p >= 0 && p < static_cast<int64_t>(in.table.size()) && in.table[static_cast<size_t>(p)].filled) {
        Record& r = in.table[static_cast<size_t>(p)];
        expected = "pinStateChanged(" + std::to_string(p) + "," + std::to_string(e.value) + ")";
        r.state = e.value == wire::STATE_ONE_CHANGE ? wire::STATE_STOPPED : (overwrite != 0 ? overwrite : e.value);
    }
    check(expected == testJournal(), "pin state event reached the wrong record");
    check(in.host->calls.size() == before, "the base module called the host on an event");
    checkTable(in);
}

void otherEvent(Instance& in, Input& input) {
    WireEvent e;
    std::memset(&e, 0, sizeof e);
    const uint8_t b = input.byte();
    e.type = b % 3 == 0 ? wire::EVENT_RUN_ROUTINE : (b % 3 == 1 ? wire::EVENT_FORWARD : input.i32());
    // Any other type, but never a state event or a routine at a random target.
    if (b % 3 == 2 && (e.type == wire::EVENT_PIN_STATE || e.type == wire::EVENT_RUN_ROUTINE)) e.type = 1;
    e.param = input.i32();
    e.value = input.i32();
    e.extra = static_cast<uint16_t>(input.i32());
    // A routine event names only the module's own parameterless routine.
    e.target = e.type == wire::EVENT_RUN_ROUTINE ? (input.byte() % 2 ? testRoutine() : 0) : input.i32();
    testClearJournal();
    in.host->event(e);
    std::string expected;
    if (e.type == wire::EVENT_RUN_ROUTINE && e.target != 0) expected = "routine";
    if (e.type == wire::EVENT_FORWARD)
        expected = "forward(" + std::to_string(e.param) + "," + std::to_string(e.value) + "," + std::to_string(e.extra) + ")";
    check(expected == testJournal(), "event journal");
    checkTable(in);
}

void closeInstance(Instance& in) {
    testClearJournal();
    check(in.host->close() == 1, "OP_CLOSE answer");
    check(std::string(testJournal()) == "close destroy", "close then destroy");
    in.host.reset();
    in.table.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    Instance instances[2];
    setDescriptions(input);
    while (!input.done()) {
        const uint8_t op = input.byte();
        Instance& in = instances[(op >> 4) % 2];
        switch (op % 6) {
            case 0: setDescriptions(input); continue;
            case 1:
                if (in.host) closeInstance(in);
                in.host = std::make_unique<HostInstance>(library());
                in.withCallback = (op & 8) == 0;
                check(in.host->create(in.withCallback), "makeModule refused index 0, kind 1");
                continue;
            default: break;
        }
        if (!in.host) continue;
        switch (op % 6) {
            case 2: open(in, input); break;
            case 3: stateEvent(in, input); break;
            case 4: otherEvent(in, input); break;
            default: closeInstance(in); break;
        }
    }
    for (Instance& in : instances)
        if (in.host) closeInstance(in);
    return 0;
}
