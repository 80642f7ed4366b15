// Events: every type, the contract's and others, with processing between
// them; a routine run by EVENT_RUN_ROUTINE; pin-state events naming no pin.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <random>

#include "check.h"
#include "signals.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;
using vorlix_host::WireEvent;

namespace {

// EVENT_RUN_ROUTINE's target: a host function standing in for a
// parameterless operation of the module's class, run on the object. It
// records what it received each way the object can arrive.
struct RoutineRun {
    int runs;
    uintptr_t argument;  // the (first) argument
    uintptr_t ecx;       // 32-bit x86 only
};

#if defined(__i386__)
// 32-bit x86: a library may call it as a plain function (the object as the
// stack argument) or as a member operation (the object in ECX, nothing
// pushed). The stub reads both and removes nothing, so it returns safely
// either way; the word above the return address is always the caller's.
extern "C" {
uint32_t validate_routine_runs = 0;
uint32_t validate_routine_ecx = 0;
uint32_t validate_routine_stack = 0;
void validate_routine_stub();
}
asm(R"(
    .text
    .globl _validate_routine_stub
_validate_routine_stub:
    incl  _validate_routine_runs
    movl  %ecx, _validate_routine_ecx
    movl  4(%esp), %eax
    movl  %eax, _validate_routine_stack
    ret
)");

void resetRoutine() { validate_routine_runs = validate_routine_ecx = validate_routine_stack = 0; }
intptr_t routineTarget() { return reinterpret_cast<intptr_t>(&validate_routine_stub); }
RoutineRun routineRun() { return {static_cast<int>(validate_routine_runs), validate_routine_stack, validate_routine_ecx}; }
constexpr bool kHasRegisterWay = true;
#else
// Elsewhere a member operation receives its object exactly as a plain
// function receives its first argument, so one way covers both.
int routineRuns = 0;
void* routineArgument = nullptr;
void hostRoutine(void* object) {
    ++routineRuns;
    routineArgument = object;
}

void resetRoutine() {
    routineRuns = 0;
    routineArgument = nullptr;
}
intptr_t routineTarget() { return reinterpret_cast<intptr_t>(&hostRoutine); }
RoutineRun routineRun() { return {routineRuns, reinterpret_cast<uintptr_t>(routineArgument), 0}; }
constexpr bool kHasRegisterWay = false;
#endif

// What a word held, in a failure line.
std::string heldText(uintptr_t word, uintptr_t record) {
    if (word == record) return "the instance record";
    if (word == 0) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(word));
    return text;
}

// Which way the object arrived, or an empty text when neither did.
std::string arrivalText(const RoutineRun& run, uintptr_t object) {
    const bool onStack = run.argument == object;
    const bool inRegister = kHasRegisterWay && run.ecx == object;
    if (!kHasRegisterWay) return onStack ? "the object arrived as the first argument" : "";
    if (onStack && inRegister) return "the object arrived both as the stack argument and in ECX";
    if (onStack) return "the object arrived as the stack argument (a plain function)";
    if (inRegister) return "the object arrived in ECX (a member operation)";
    return "";
}

WireEvent eventOf(int32_t type, int32_t value, intptr_t target, intptr_t param = 0, uint16_t extra = 0) {
    WireEvent e{};
    e.param = param;
    e.type = type;
    e.value = value;
    e.extra = extra;
    e.target = target;
    return e;
}

bool sameEvent(const WireEvent& a, const WireEvent& b) {
    return a.param == b.param && a.type == b.type && a.value == b.value && a.extra == b.extra && a.pad14 == b.pad14 &&
           a.target == b.target;
}

void allTypesCheck(CheckContext& context, Verdict& verdict) {
    std::mt19937 random(context.seed);
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    rig.findAudioPins();
    const std::vector<float> defaults = inputDefaults(rig);
    rig.open();
    const int32_t pins = static_cast<int32_t>(rig.host.pinCountAnswer);
    std::vector<WireEvent> events;
    for (int32_t target = 0; target < pins; ++target)
        for (int32_t state : {2, 0, 1, 3, -1, 2, 2, 0, 0, 1, 1, 100, INT32_MIN, INT32_MAX})
            events.push_back(eventOf(w::EVENT_PIN_STATE, state, target));
    events.push_back(eventOf(w::EVENT_FORWARD, 7, 0, 0x1234, 0xBEEF));
    events.push_back(eventOf(w::EVENT_FORWARD, -1, 99, -1, 0xFFFF));
    // Types outside the contract, with every field set to something.
    for (int32_t type : {1, 3, 4, 5, 20, 22, 23, 100, -1, INT32_MIN, INT32_MAX})
        events.push_back(eventOf(type, static_cast<int32_t>(draw(random)), static_cast<intptr_t>(draw(random)),
                                 static_cast<intptr_t>(draw(random)), static_cast<uint16_t>(draw(random))));
    std::shuffle(events.begin() + pins * 14, events.end(), random);
    for (size_t k = 0; k < events.size(); ++k) {
        WireEvent e = events[k];
        const WireEvent copy = e;
        rig.event(e);
        verdict.expect(sameEvent(e, copy), "event of type %d was written to", copy.type);
        if (!rig.outputs.empty() && k % 3 == 0)
            runGuarded(rig, defaults, SignalKind::Noise, random, {32, static_cast<int32_t>(draw(random) % 700), k % 2 == 0},
                       verdict, "after event type " + std::to_string(copy.type));
    }
    verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
    rig.report(verdict);
}

// Passes when the routine ran once on the object, whichever way it arrived.
void runRoutineCheck(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    rig.findAudioPins();
    rig.open();
    resetRoutine();
    WireEvent e = eventOf(w::EVENT_RUN_ROUTINE, 0, routineTarget());
    rig.event(e);
    const RoutineRun run = routineRun();
    rig.report(verdict);
    if (!verdict.expect(run.runs == 1, "the routine ran %d times, not once", run.runs)) return;
    const auto object = reinterpret_cast<uintptr_t>(rig.record()->object);
    const auto record = reinterpret_cast<uintptr_t>(rig.record());
    const std::string arrival = arrivalText(run, object);
    if (arrival.empty()) {
        if (kHasRegisterWay)
            verdict.fail("the object arrived neither as the stack argument (it held %s) nor in ECX (it held %s)",
                         heldText(run.argument, record).c_str(), heldText(run.ecx, record).c_str());
        else
            verdict.fail("the object arrived neither as the first argument (it held %s)",
                         heldText(run.argument, record).c_str());
        return;
    }
    if (verdict.passed()) verdict.setDetail(arrival);
}

// Pin-state events that name no pin: before the table exists, outside it,
// and into records the build left empty. A sturdy module drops them.
void badTargetCheck(CheckContext& context, Verdict& verdict) {
    for (intptr_t pins : {3, 64}) {
        Rig rig(context.library);
        if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
        rig.host.pinCountAnswer = pins;
        rig.findAudioPins();
        for (int32_t state : {0, 2}) rig.pinState(0, state);  // before open: no table yet
        rig.open();
        for (intptr_t target : {intptr_t{-1}, intptr_t{pins}, intptr_t{pins - 1}, intptr_t{1000000}, intptr_t{INT32_MIN}})
            for (int32_t state : {0, 2, 1}) rig.pinState(target, state);
        verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
        rig.report(verdict);
    }
}

}  // namespace

void addEventChecks(std::vector<Check>& checks) {
    checks.push_back({"events.all-types",
                      "pin-state events of every state on every pin, forwarded and unknown events; events never written to",
                      allTypesCheck});
    checks.push_back({"events.run-routine",
                      "EVENT_RUN_ROUTINE runs the routine once on the object, given as its argument or (32-bit x86) in ECX",
                      runRoutineCheck});
    checks.push_back({"events.bad-target",
                      "pin-state events before open, outside the table and into unfilled records are survived",
                      badTargetCheck});
}

}  // namespace vorlix_tool
