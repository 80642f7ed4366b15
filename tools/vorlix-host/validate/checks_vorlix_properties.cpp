// What "qz:Vorlix" says about itself: its texts, its pins, and the host
// messages of its open.
#include <cstring>
#include <string>

#include "check.h"
#include "library_calls.h"
#include "rig.h"
#include "saturator_rig.h"
#include "module_reference.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

using vorlix_host::kVorlixAboutStart;

// Asks the library directly and creates no instance, so the texts must be available without one.
void textsCheck(CheckContext& context, Verdict& verdict) {
    // Zeroed, so a text the library does not write stays null and fails its check instead of being
    // read.
    vorlix_host::WireModuleInfo info{};
    if (!verdict.expect(libraryCalls().properties(context.library, 0, &info) == 1, "index 0 refused")) return;
    verdict.expect(info.name != nullptr && std::strcmp(info.name, "qz:Vorlix") == 0, "name is not \"qz:Vorlix\"");
    verdict.expect(info.id != nullptr && std::strcmp(info.id, "qz:Vorlix") == 0, "id is not \"qz:Vorlix\"");
    if (!verdict.expect(info.about != nullptr, "no about text")) return;
    const std::string about = info.about;
    // A text shorter than the required start also compares unequal, so no length check is needed
    // first.
    verdict.expect(about.compare(0, std::strlen(kVorlixAboutStart), kVorlixAboutStart) == 0, "the about text does not begin as it must");
    // Starts at 1 because the last line has no feed after it: six feeds make seven lines.
    size_t lines = 1;
    for (char c : about) lines += c == '\n';
    verdict.expect(lines == 7, "the about text has %zu lines, not 7", lines);
    verdict.expect(about.find('\r') == std::string::npos, "the about text holds a carriage return");
    // Needed beside the count: six lines with a feed after the last would also count as seven.
    verdict.expect(!about.empty() && about.back() != '\n', "the about text ends with a line feed");
    // Finds the last two lines by the feeds before them. In "a\nb\nc" the feeds are at 1 and 3, so
    // both lines have text. In "a\n\nc" they are at 1 and 2, and 1 + 1 < 2 fails: the line between
    // them is empty.
    const size_t lastBreak = about.rfind('\n');
    const size_t breakBefore = lastBreak == std::string::npos ? std::string::npos : about.rfind('\n', lastBreak - 1);
    verdict.expect(lastBreak != std::string::npos && lastBreak + 1 < about.size() && breakBefore != std::string::npos &&
                       breakBefore + 1 < lastBreak,
                   "the web and e-mail lines are empty");
}

void pinsCheck(CheckContext& context, Verdict& verdict) {
    // One row per pin, in index order; the loop below uses the pin index to pick the row.
    struct Expected {
        const char* name;
        const char* defaultText;  // null: must stay the host's
        int32_t direction;
    };
    const Expected expected[] = {{"Signal", "0", w::PIN_IN}, {"Thresh", "5", w::PIN_IN}, {"Output", nullptr, w::PIN_OUT}};
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    // Recognised by its address: an Output that wrote even an equal text would fail.
    static const char hostText[] = "host's text";
    void* variables[3] = {};
    for (int32_t index = 0; index < 3; ++index) {
        // A fresh record per pin, with marks in the fields the module must leave alone.
        vorlix_host::WirePinInfo info{};
        info.defaultText = hostText;
        info.flags = 0x5A5A;
        info.word20 = 20;
        info.word28 = 28;
        // A refused pin is skipped, as its record describes nothing; the other pins are still
        // examined.
        if (!verdict.expect(rig.host.pinInfo(index, info), "pin %d refused", index)) continue;
        const Expected& e = expected[index];
        verdict.expect(info.name != nullptr && std::strcmp(info.name, e.name) == 0, "pin %d is not named \"%s\"", index, e.name);
        verdict.expect(info.direction == e.direction, "pin %d has direction %d, not %d", index, info.direction, e.direction);
        verdict.expect(info.dataType == w::PIN_TYPE_AUDIO, "pin %d has data type %d, not audio (5)", index, info.dataType);
        if (e.defaultText != nullptr)
            verdict.expect(info.defaultText != nullptr && std::strcmp(info.defaultText, e.defaultText) == 0,
                           "pin %d's default text is not \"%s\"", index, e.defaultText);
        else
            verdict.expect(info.defaultText == hostText, "pin %d wrote a default text", index);
        // Stricter than the general pin-info check, which does not look at flags on an accepted
        // pin.
        verdict.expect(info.flags == 0x5A5A, "pin %d wrote flags", index);
        verdict.expect(info.word20 == 20 && info.word28 == 28, "pin %d wrote a spare word", index);
        verdict.expect(info.variable != nullptr, "pin %d has no variable", index);
        variables[index] = info.variable;
    }
    // The host passes each buffer by storing its address in the pin's variable, so two pins with
    // one variable would end up on the same buffer.
    verdict.expect(variables[0] != variables[1] && variables[1] != variables[2] && variables[0] != variables[2],
                   "two pins share a variable");
    // Index 3 is the first past the three pins and must be refused.
    vorlix_host::WirePinInfo fourth{};
    verdict.expect(!rig.host.pinInfo(3, fourth), "a fourth pin is described");
    rig.report(verdict);
}

// Puts a space between entries but none in front: 3 and 7 give "[3 7]", and an empty list gives
// "[]".
std::string opcodeList(const std::vector<int32_t>& opcodes) {
    std::string text;
    for (int32_t op : opcodes) text += (text.empty() ? "" : " ") + std::to_string(op);
    return "[" + text + "]";
}

// Two instances, each in its own block, so the first is gone before the second is made. The first
// has a callback and shows what open sends; the second has none, so only the record and the output
// can show that open did its work.
void openOrderCheck(CheckContext& context, Verdict& verdict) {
    {
        SaturatorRig saturator(context.library, true, verdict);
        if (!saturator.ready()) return;
        // Taken before open, since the change of this pointer is what proves that another routine
        // was installed.
        const auto idle = saturator.rig.record()->process;
        // Drops whatever creation sent, so the list holds the calls of open alone.
        saturator.rig.host.calls.clear();
        saturator.rig.open();
        const std::vector<int32_t> heard = saturator.rig.host.opcodes();
        // The whole lists are compared, so a missing, extra or swapped message fails alike.
        const std::vector<int32_t> wanted = {w::HOST_PIN_COUNT, w::HOST_PROCESS_CHANGED};
        verdict.expect(heard == wanted, "open sent %s, not HOST_PIN_COUNT then HOST_PROCESS_CHANGED %s",
                       opcodeList(heard).c_str(), opcodeList(wanted).c_str());
        for (const auto& call : saturator.rig.host.calls)
            verdict.expect(call.index == 0 && call.value == 0 && call.pointer == 0, "host call %d carried arguments",
                           call.opcode);
        verdict.expect(saturator.rig.record()->process != idle, "record.process did not change at open");
        // 1.5 is past the limit 2 x 0.5, so the kernel must clip it to 0.5; passing the input
        // through would give 1.5.
        const std::vector<float> y = saturator.constant(1.5f, 0.5f, 16, verdict, "after open");
        verdict.expect(!y.empty() && y[0] == 0.5f, "after open the kernel does not run");
        saturator.rig.report(verdict);
    }
    {
        SaturatorRig saturator(context.library, false, verdict);
        if (!saturator.ready()) return;
        const auto idle = saturator.rig.record()->process;
        saturator.rig.open();
        verdict.expect(saturator.rig.record()->process != idle, "without a callback, record.process did not change at open");
        // This input lies on the parabola: 0.25 x (1 - 0.25 / 2) = 0.21875, which a float holds
        // exactly, so == is enough.
        const std::vector<float> y = saturator.constant(0.25f, 0.5f, 16, verdict, "without a callback");
        verdict.expect(!y.empty() && y[0] == 0.21875f, "without a callback the kernel does not run after open");
        saturator.rig.report(verdict);
    }
}

}  // namespace

// Adds to the caller's list; every check makes its own rig or none, so they do not depend on each
// other's order.
void addVorlixPropertyChecks(std::vector<Check>& checks) {
    checks.push_back({"vorlix.texts",
                      "the name, id and seven-line about text of qz:Vorlix",
                      textsCheck});
    checks.push_back({"vorlix.pins",
                      "Signal, Thresh and Output with their defaults, flags untouched, Output's default text left as the host had it",
                      pinsCheck});
    checks.push_back({"vorlix.open-order",
                      "open sends HOST_PIN_COUNT, then HOST_PROCESS_CHANGED; without a callback the kernel is still installed",
                      openOrderCheck});
}

}  // namespace vorlix_tool
