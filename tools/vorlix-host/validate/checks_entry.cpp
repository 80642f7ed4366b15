// The two exported functions and the record makeModule returns.
#include <climits>
#include <cstring>
#include <memory>
#include <set>

#include "check.h"
#include "library_calls.h"
#include "exported_names.h"
#include "rig.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;
using vorlix_host::WireModuleInfo;
using vorlix_host::WireRecord;

// Reads the names from the file at the given path, so the caller needs no CheckContext. A table
// that cannot be read is one failure and ends the check; extra exports do not fail it.
void checkExportTable(const std::string& path, Verdict& verdict) {
    std::vector<std::string> names;
    std::string error;
    if (!vorlix_host::readExportedNames(path, names, error)) {
        verdict.fail("cannot read the export table: %s", error.c_str());
        return;
    }
    // Lookup is by whole string, so a decorated form such as _makeModule does not count as
    // makeModule.
    const std::set<std::string> found(names.begin(), names.end());
    for (const char* name : {"getModuleProperties", "makeModule"})
        verdict.expect(found.count(name) == 1, "%s is not exported by that exact name", name);
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
    if (verdict.passed()) verdict.setDetail(listed);
}

namespace {

// A pattern the module has no reason to write anywhere.
const char kHostText[] = "host's own text";
constexpr int32_t kHostWord12 = 0x12121212;
constexpr int32_t kHostWord16 = 0x16161616;

// The fields start with values the checks can recognise: a text pointer still equal to kHostText
// was not written, and interfaceVersion starts at -1, so finding the expected version shows that
// the module stored it. The words at 12 and 16 differ, so swapping them would show too.
WireModuleInfo hostFilledInfo() {
    WireModuleInfo info;
    info.name = kHostText;
    info.id = kHostText;
    info.about = kHostText;
    info.field12 = kHostWord12;
    info.field16 = kHostWord16;
    info.interfaceVersion = -1;
    return info;
}

void exportsCheck(CheckContext& context, Verdict& verdict) { checkExportTable(context.library.file(), verdict); }

void propertiesCheck(CheckContext& context, Verdict& verdict) {
    WireModuleInfo info = hostFilledInfo();
    const int32_t answer = libraryCalls().properties(context.library, 0, &info);
    verdict.expect(answer == 1, "index 0 answered %d, not 1", answer);
    verdict.expect(info.interfaceVersion == w::INTERFACE_VERSION, "interfaceVersion %d, not %d", info.interfaceVersion,
                   w::INTERFACE_VERSION);
    verdict.expect(info.field12 == kHostWord12, "the host's word at offset 12 was overwritten");
    verdict.expect(info.field16 == kHostWord16, "the host's word at offset 16 was overwritten");
    for (const char* text : {info.name, info.id, info.about}) {
        // Texts are compared by address: one still pointing at kHostText was not set. The continue
        // keeps strlen away from a null pointer and lets the remaining texts be looked at.
        if (!verdict.expect(text != nullptr && text != kHostText, "a text was left null or unset")) continue;
        verdict.expect(std::strlen(text) > 0, "a text is empty");
    }
    // Texts are static: asking again gives the same addresses.
    WireModuleInfo again = hostFilledInfo();
    libraryCalls().properties(context.library, 0, &again);
    verdict.expect(again.name == info.name && again.id == info.id && again.about == info.about,
                   "a second call handed out other text addresses");
}

// A refused index still has one effect: the version is written. Since the struct is filled again
// for each index, a version left over from an earlier call cannot pass.
void propertiesRefusedCheck(CheckContext& context, Verdict& verdict) {
    for (int32_t index : {1, 2, -1, 1000, INT32_MIN}) {
        WireModuleInfo info = hostFilledInfo();
        const int32_t answer = libraryCalls().properties(context.library, index, &info);
        verdict.expect(answer == 0, "index %d answered %d, not 0", index, answer);
        verdict.expect(info.interfaceVersion == w::INTERFACE_VERSION, "index %d: interfaceVersion %d, not %d", index,
                       info.interfaceVersion, w::INTERFACE_VERSION);
        verdict.expect(info.name == kHostText && info.id == kHostText && info.about == kHostText,
                       "index %d: the texts were written", index);
        verdict.expect(info.field12 == kHostWord12 && info.field16 == kHostWord16,
                       "index %d: the host's words at 12 and 16 were overwritten", index);
    }
}

// A real callback, so that a null answer in makeRefusedCheck cannot be put down to a missing one.
intptr_t ignoringCallback(WireRecord*, int32_t, int32_t, int32_t, void*, float) { return 0; }

void makeRefusedCheck(CheckContext& context, Verdict& verdict) {
    // Pairs of index and kind, where 0 and 1 would be accepted. Each pair is wrong in one place
    // only: {0, 2}, {0, 0} and {0, -1} in the kind, the others in the index, so a module that
    // tests just one of the two is found out.
    const int32_t refused[][2] = {{0, 2}, {1, 1}, {0, 0}, {-1, 1}, {0, -1}, {1000, 1}};
    for (const auto& pair : refused) {
        WireRecord* record = libraryCalls().make(context.library, pair[0], pair[1], ignoringCallback, 0x55);
        verdict.expect(record == nullptr, "makeModule(%d, %d) made an instance", pair[0], pair[1]);
    }
}

void recordCheck(CheckContext& context, Verdict& verdict) {
    const intptr_t values[] = {0x1234, 0, -1, static_cast<intptr_t>(0x7A5A5A5A)};
    std::vector<std::unique_ptr<Rig>> rigs;  // all alive at once, so no record is reused
    std::vector<WireRecord*> seen;
    for (intptr_t value : values) {
        // Each Rig sits behind a pointer, so when the vector grows only pointers move and the live
        // rigs stay where they are.
        rigs.push_back(std::make_unique<Rig>(context.library, true, value));
        Rig& rig = *rigs.back();
        WireRecord* r = rig.record();
        if (!verdict.expect(r != nullptr, "makeModule(0, 1) answered null")) return;
        verdict.expect(r->magic == w::RECORD_MAGIC, "magic 0x%08X, not 0x%08X", r->magic, w::RECORD_MAGIC);
        verdict.expect(r->version == 1, "version %d, not 1", r->version);
        verdict.expect(r->hostValue == value, "hostValue %lld, not the %lld given", static_cast<long long>(r->hostValue),
                       static_cast<long long>(value));
        verdict.expect(r->object != nullptr, "object is null");
        verdict.expect(r->word16 == 0, "word at offset 16 is %d, not 0", r->word16);
        for (int k = 0; k < 4; ++k)
            verdict.expect(r->words32[k] == 0, "word at offset %d is %d, not 0", 32 + 4 * k, r->words32[k]);
        verdict.expect(r->dispatch != nullptr && r->process != nullptr && r->event != nullptr, "an entry is null");
        for (WireRecord* earlier : seen) verdict.expect(earlier != r, "two live instances share one record");
        seen.push_back(r);
        rig.report(verdict);
    }
}

// Before OP_OPEN the routine in the record must not touch any buffer.
void idleCheck(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    rig.findAudioPins();
    const size_t pins = rig.host.audioPins().size();
    // The fill is a NaN, which never compares equal to itself as a float, so the loop below
    // compares bit patterns. A routine that cleared a buffer to 0.0f would show.
    std::vector<std::vector<float>> buffers(pins, std::vector<float>(4096, floatOf(0x7FC0AB00)));
    for (size_t p = 0; p < pins; ++p) *rig.variable(p) = buffers[p].data();
    // The ranges stay inside the 4096 samples: 100 + 1000 = 1100, and the last call spans the
    // whole buffer. {7, 0} asks for no samples at all.
    for (auto call : {std::pair<int32_t, int32_t>{0, 64}, {100, 1000}, {7, 0}, {0, 4096}}) rig.process(call.first, call.second);
    // The break leaves the inner loop only, so a pin is reported once, at its first changed
    // sample, and the next pin is still checked.
    for (size_t p = 0; p < pins; ++p)
        for (float x : buffers[p])
            if (!verdict.expect(bitsOf(x) == 0x7FC0AB00, "the routine installed before OP_OPEN wrote to pin %zu", p)) break;
    verdict.expect(rig.host.calls.empty(), "the routine installed before OP_OPEN called the host");
    rig.report(verdict);
}

}  // namespace

// Puts the module's id into verdict.data, which the floating-point sweep passes to checksFor to
// get its checks. It records no failure: if index 0 is refused or the id is null, data stays as it
// was. The zeroed struct makes an id the module did not write read as null.
void identifyModule(CheckContext& context, Verdict& verdict) {
    WireModuleInfo info{};
    if (libraryCalls().properties(context.library, 0, &info) == 1 && info.id != nullptr) verdict.data = info.id;
}

void addEntryChecks(std::vector<Check>& checks) {
    checks.push_back({"exports",
                      "getModuleProperties and makeModule are in the export table by those names",
                      exportsCheck});
    // The description spells out version 2230 while the check compares with INTERFACE_VERSION, so
    // the two have to be changed together.
    checks.push_back({"properties",
                      "index 0 answers 1 with its texts and version 2230, leaving the host's words at offsets 12 and 16 alone",
                      propertiesCheck});
    checks.push_back({"properties.refused",
                      "other indices answer 0, still set the version, and touch neither the texts nor the host's words",
                      propertiesRefusedCheck});
    checks.push_back({"make.refused",
                      "makeModule makes nothing for another index or kind",
                      makeRefusedCheck});
    checks.push_back({"record",
                      "the instance record: magic, version, hostValue, object, zero words, three entries; one per instance; no host call while constructing",
                      recordCheck});
    checks.push_back({"record.idle-process",
                      "before OP_OPEN the installed routine touches no buffer",
                      idleCheck});
}

}  // namespace vorlix_tool
