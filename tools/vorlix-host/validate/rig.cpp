/*
 * Drives one module instance and records where the module breaks the rules for calling its host.
 * The constructor hooks watch() into the host, which inspects each observed call, while
 * afterCall() catches a process pointer that changed unannounced. Both compare against announced_,
 * the last pointer made known. Faults gather without repeats, go to the witness at once if one is
 * set, and reach a verdict through report().
 */
#include "rig.h"

#include <cstring>
#include <utility>

#include "library_calls.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

bool isHostOpcode(int32_t opcode) {
    switch (opcode) {
        case w::HOST_PIN_STATE:
        case w::HOST_STAMP:
        case w::HOST_PIN_VALUE:
        case w::HOST_SETTLED:
        case w::HOST_PIN_COUNT:
        case w::HOST_PROCESS_CHANGED:
            return true;
        default:
            return false;
    }
}

Rig::Rig(const vorlix_host::ModuleLibrary& library, bool withCallback, intptr_t hostValue)
    : host(library), withCallback_(withCallback) {
    strayBefore_ = vorlix_host::HostInstance::strayCalls();
    // The caller and observer must be in place before create, or calls made from within makeModule
    // would go unwatched.
    host.caller = &libraryCalls();
    host.observer = [this](const vorlix_host::HostCall& call) { watch(call); };
    if (!host.create(withCallback, hostValue)) return;
    announced_ = host.record()->process;
    if (!host.calls.empty()) fault("makeModule called the host");
}

Rig::~Rig() {
    // The observer captures `this`, so it is removed before the members go away.
    host.observer = nullptr;
    if (host.alive()) host.close();
}

void Rig::findAudioPins() {
    host.connectAudioPins(1);
    // The lists hold indexes into host.audioPins(), so they are rebuilt whenever the pins are
    // connected.
    inputs.clear();
    outputs.clear();
    for (size_t k = 0; k < host.audioPins().size(); ++k)
        (host.audioPins()[k].direction == w::PIN_OUT ? outputs : inputs).push_back(k);
    afterCall();
}

intptr_t Rig::close() {
    host.observer = nullptr;
    const intptr_t answer = host.close();
    // The count is compared with the one from construction, so strays from earlier rigs are not
    // blamed on this module.
    if (vorlix_host::HostInstance::strayCalls() != strayBefore_) fault("the module called the host with a record that is not its own");
    return answer;
}

void Rig::watch(const vorlix_host::HostCall& call) {
    char text[160];
    if (call.record != host.record()) {
        std::snprintf(text, sizeof text, "host call %d passed another record", call.opcode);
        fault(text);
    }
    if (call.option != 0.0f) {
        std::snprintf(text, sizeof text, "host call %d passed option %g, not 0.0", call.opcode, static_cast<double>(call.option));
        fault(text);
    }
    if (!isHostOpcode(call.opcode)) {
        std::snprintf(text, sizeof text, "unknown host opcode %d", call.opcode);
        fault(text);
    }
    // An announcement must follow an actual change: the pointer is checked against the last known
    // one, which then moves on.
    if (call.opcode == w::HOST_PROCESS_CHANGED) {
        if (host.record()->process == announced_) fault("HOST_PROCESS_CHANGED sent while record.process had not changed");
        announced_ = host.record()->process;
    }
    if (onCall) onCall(call);
}

void Rig::afterCall() {
    // Without a callback the module has no way to announce a change, so none is demanded.
    if (!host.alive() || !withCallback_) return;
    if (host.record()->process != announced_) {
        fault("record.process changed without HOST_PROCESS_CHANGED");
        // Accepting the new pointer keeps one silent change from being reported again after later
        // calls.
        announced_ = host.record()->process;
    }
}

namespace {
std::function<void(const std::string& text)>& faultWitness() {
    static std::function<void(const std::string& text)> witness;
    return witness;
}
}  // namespace

void Rig::witnessFaults(std::function<void(const std::string& text)> witness) { faultWitness() = std::move(witness); }

void Rig::fault(const std::string& text) {
    for (const std::string& seen : faults_)
        if (seen == text) return;
    faults_.push_back(text);
    if (faultWitness()) faultWitness()(text);
}

void Rig::report(Verdict& verdict) {
    // The witness has had these already: the verdict's listener is not told
    // again.
    std::function<void(char kind, const char* text)> listener;
    // The listener is swapped out while the faults are added, then swapped back, so later failures
    // still reach it.
    if (faultWitness()) std::swap(listener, verdict.listener);
    for (const std::string& text : faults_) verdict.failText(text);
    if (faultWitness()) std::swap(listener, verdict.listener);
    faults_.clear();
}

}  // namespace vorlix_tool
