// Events: every type, the contract's and others, with processing between
// them; a routine run by EVENT_RUN_ROUTINE; pin-state events naming no pin.
#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

#include "check.h"
#include "signals.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;
using vorlix_host::WireEvent;

namespace {

// EVENT_RUN_ROUTINE's target: a host function standing in for a routine of
// the module's class. It records what it was called with.
int routineRuns = 0;
void* routineArgument = nullptr;
// A plain function pointer carries no context, so the results go into file-level variables, and a
// check has to clear routineRuns before it sends the event.
void hostRoutine(void* object) {
    ++routineRuns;
    routineArgument = object;
}

// The braces zero the event first, so pad14 has a known value for sameEvent to compare.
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
    // Seeded from the context, so a run that failed can be repeated with the same shuffle and
    // field values.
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
    // The first pins * 14 events are the pin-state ones, 14 states for each pin, and they keep
    // their order so that repeats such as 2, 2 and 0, 0 stay next to each other. Only the 2
    // forwarded and 11 unknown events behind them are mixed: with 3 pins, places 42 to 54. Adding
    // a state to the list above means changing the 14.
    std::shuffle(events.begin() + pins * 14, events.end(), random);
    for (size_t k = 0; k < events.size(); ++k) {
        WireEvent e = events[k];
        const WireEvent copy = e;
        rig.event(e);
        verdict.expect(sameEvent(e, copy), "event of type %d was written to", copy.type);
        // Processing follows every third event, and k % 2 flips the last setting between runs:
        // true after event 0, false after 3, true after 6. An instance without outputs gets the
        // events alone.
        if (!rig.outputs.empty() && k % 3 == 0)
            runGuarded(rig, defaults, SignalKind::Noise, random, {32, static_cast<int32_t>(draw(random) % 700), k % 2 == 0},
                       verdict, "after event type " + std::to_string(copy.type));
    }
    verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
    rig.report(verdict);
}

void runRoutineCheck(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    rig.findAudioPins();
    rig.open();
    routineRuns = 0;
    WireEvent e = eventOf(w::EVENT_RUN_ROUTINE, 0, reinterpret_cast<intptr_t>(&hostRoutine));
    rig.event(e);
    verdict.expect(routineRuns == 1, "the routine ran %d times, not once", routineRuns);
    // routineArgument is not reset, so it is looked at only after a run; a routine that did not
    // run is reported once, by the line above.
    verdict.expect(routineRuns == 0 || routineArgument == rig.record()->object, "the routine was not run on the object");
    rig.report(verdict);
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
        // With 64 pins the targets are -1, 64, 63, 1000000 and INT32_MIN: places on both sides of
        // the table, and its last one. With 3 pins, pins - 1 is 2, and 3 is the first place past
        // the end. The events themselves give no answer to test, so the check rests on OP_CLOSE
        // still answering 1 and on the rig's report.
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
                      "EVENT_RUN_ROUTINE runs the routine once, on the object",
                      runRoutineCheck});
    checks.push_back({"events.bad-target",
                      "pin-state events before open, outside the table and into unfilled records are survived",
                      badTargetCheck});
}

}  // namespace vorlix_tool
