// OP_PIN_INFO: the module writes what a pin has into the host's own record
// and leaves the rest, and a refused index leaves the record untouched.
#include <climits>

#include "check.h"
#include "rig.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;
using vorlix_host::WirePinInfo;

namespace {

// Compared by address, not by text: a name that still points here was not written by the module.
const char kHostName[] = "host name";
const char kHostDefault[] = "host default";
int hostVariable = 0;

// Each call gives the same record, so a second call serves as the reference for what the first
// held. The patterns are non-zero, so a field the module clears shows up as changed.
WirePinInfo hostFilled() {
    WirePinInfo info;
    info.variable = &hostVariable;
    info.direction = 0x0D0D0D0D;
    info.dataType = 0x7E7E7E7E;
    info.name = kHostName;
    info.defaultText = kHostDefault;
    info.word20 = 0x20202020;
    info.flags = 0x0F0F0000;
    info.word28 = 0x28282828;
    return info;
}

// Pointers are compared by address, so even a copy of the host's own text counts as a change.
bool sameRecord(const WirePinInfo& a, const WirePinInfo& b) {
    return a.variable == b.variable && a.direction == b.direction && a.dataType == b.dataType && a.name == b.name &&
           a.defaultText == b.defaultText && a.word20 == b.word20 && a.flags == b.flags && a.word28 == b.word28;
}

bool knownType(int32_t type) {
    return type == w::PIN_TYPE_INT16 || type == w::PIN_TYPE_BYTE || type == w::PIN_TYPE_AUDIO ||
           type == w::PIN_TYPE_FLOAT || type == w::PIN_TYPE_INT32;
}

// Asks every index from 0 until the first refusal; answers how many pins.
int32_t describeAll(Rig& rig, Verdict& verdict, const char* when) {
    int32_t index = 0;
    // The bound ends the loop for a module that never refuses. With three pins, 0, 1 and 2 are
    // accepted, 3 is refused and the count is 3.
    for (; index < 256; ++index) {
        // Filled anew for each index, so that nothing an earlier pin wrote can pass for this pin's
        // answer.
        WirePinInfo info = hostFilled();
        const intptr_t answer = rig.dispatch(w::OP_PIN_INFO, index, 0, &info);
        if (answer == 0) {
            const WirePinInfo untouched = hostFilled();
            verdict.expect(sameRecord(info, untouched), "%s: refused index %d changed the record",
                           when, index);
            break;
        }
        // An answer other than 0 or 1 is reported, but the record is still examined as a
        // description and the loop goes on.
        verdict.expect(answer == 1, "%s: index %d answered %lld, not 1 or 0", when, index, static_cast<long long>(answer));
        verdict.expect(info.word20 == 0x20202020 && info.word28 == 0x28282828,
                       "%s: pin %d wrote a spare word (offset 20 or 28)", when, index);
        verdict.expect(info.name != nullptr && info.name != kHostName, "%s: pin %d has no name", when, index);
        verdict.expect(info.direction == w::PIN_IN || info.direction == w::PIN_OUT, "%s: pin %d has direction %d", when,
                       index, info.direction);
        verdict.expect(knownType(info.dataType), "%s: pin %d has data type %d", when, index, info.dataType);
    }
    // The first refused index was tested in the loop. For three pins these are -1, INT32_MIN, 4
    // and 1003, so a gap in the numbering just past the end is caught too.
    for (int32_t refused : {-1, INT32_MIN, index + 1, index + 1000}) {
        WirePinInfo info = hostFilled();
        const intptr_t answer = rig.dispatch(w::OP_PIN_INFO, refused, 0, &info);
        const WirePinInfo untouched = hostFilled();
        verdict.expect(answer == 0, "%s: index %d answered %lld, not 0", when, refused, static_cast<long long>(answer));
        verdict.expect(sameRecord(info, untouched), "%s: refused index %d changed the record", when,
                       refused);
    }
    return index;
}

void pinInfoCheck(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    const int32_t before = describeAll(rig, verdict, "before open");
    rig.findAudioPins();
    rig.open();
    const int32_t after = describeAll(rig, verdict, "after open");
    // Compares the number of pins only; the names and types of the two passes are not held against
    // each other.
    verdict.expect(before == after, "%d pins before OP_OPEN, %d after", before, after);
    verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
    rig.report(verdict);
}

}  // namespace

void addPinInfoChecks(std::vector<Check>& checks) {
    checks.push_back({"pin-info",
                      "OP_PIN_INFO writes no spare word, and a refused index leaves the host's record as it was",
                      pinInfoCheck});
}

}  // namespace vorlix_tool
