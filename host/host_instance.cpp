/*
 * Drives one module instance and answers the calls it makes back. Outgoing calls pass through the
 * chosen EntryCaller. Incoming ones arrive at the static callback, which finds the instance in a
 * registry keyed by record address, logs the call, shows it to the observer and then answers it.
 * create enrols the record and close withdraws it, so the registry holds a record only between the
 * two. One mutex guards the registry and the stray call count.
 */
#include "host_instance.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace vorlix_host {

namespace {

// The callback finds its instance by the record the module passes. The
// record's hostValue is the module's to keep unchanged, but a test chooses
// it freely, so the host keeps its own map.
std::mutex registryLock;
int64_t strayCallCount = 0;
// Callers must hold registryLock while they use the returned map.
std::unordered_map<const WireRecord*, HostInstance*>& registry() {
    static std::unordered_map<const WireRecord*, HostInstance*> instances;
    return instances;
}

// The lock is released on return, so observers run without it and may call strayCalls or drive
// another instance.
HostInstance* instanceFor(const WireRecord* record) {
    std::lock_guard<std::mutex> guard(registryLock);
    auto found = registry().find(record);
    return found == registry().end() ? nullptr : found->second;
}

void enrol(const WireRecord* record, HostInstance* instance) {
    std::lock_guard<std::mutex> guard(registryLock);
    registry()[record] = instance;
}

void withdraw(const WireRecord* record) {
    std::lock_guard<std::mutex> guard(registryLock);
    registry().erase(record);
}

}  // namespace

HostInstance::~HostInstance() {
    if (alive()) close();
}

bool HostInstance::create(bool withCallback, intptr_t hostValue, int32_t index, int32_t kind) {
    // An instance holds one record at a time, so the earlier one is closed before record_ is
    // overwritten.
    if (alive()) close();
    record_ = caller->makeModule(library_.makeModule, index, kind, withCallback ? &HostInstance::callback : nullptr,
                                 hostValue);
    // The record's address is known only once makeModule returns, so a host call made with it
    // during construction finds no entry and counts as stray.
    if (record_ != nullptr) enrol(record_, this);
    return record_ != nullptr;
}

// Needs a live record: the plain caller reads the entry from it.
intptr_t HostInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                float option) {
    return caller->dispatch(record_, opcode, index, value, pointer, option);
}

void HostInstance::process(int32_t offset, int32_t count) {
    caller->process(record_, offset, count);
}

void HostInstance::event(WireEvent& event) { caller->event(record_, &event); }

intptr_t HostInstance::close() {
    WireRecord* record = record_;
    // The record stays enrolled during this call, so whatever the module says while closing is
    // still logged and answered.
    const intptr_t answer = dispatch(wire::OP_CLOSE);
    // Uses the address only as a map key; the record itself is not read after the close.
    withdraw(record);
    record_ = nullptr;
    // The sample buffers go last, because the module's pin variables may point at them until it
    // has closed.
    pins_.clear();
    return answer;
}

void HostInstance::pinState(intptr_t target, int32_t state) {
    WireEvent e{};
    e.type = wire::EVENT_PIN_STATE;
    e.value = state;
    e.target = target;
    event(e);
}

void HostInstance::connectAudioPins(size_t frames) {
    pins_.clear();
    // The module's own answers set the length: the walk ends at the first index it refuses.
    for (int32_t index = 0;; ++index) {
        WirePinInfo info{};
        if (!pinInfo(index, info)) break;
        if (info.dataType != wire::PIN_TYPE_AUDIO || info.variable == nullptr) continue;
        AudioPin pin;
        // Skipped pins make the two numberings differ: if only pins 0 and 2 are audio, they sit at
        // positions 0 and 1 here, with describeIndex 0 and 2. buffer and rebind take the position.
        pin.describeIndex = index;
        pin.direction = info.direction;
        pin.name = info.name != nullptr ? info.name : "";
        pin.variable = static_cast<float**>(info.variable);
        pin.samples.assign(frames, 0.0f);
        pins_.push_back(std::move(pin));
    }
    // Addresses are written once the vector has stopped moving.
    for (AudioPin& pin : pins_) *pin.variable = pin.samples.data();
}

int64_t HostInstance::strayCalls() {
    std::lock_guard<std::mutex> guard(registryLock);
    return strayCallCount;
}

std::vector<int32_t> HostInstance::opcodes() const {
    std::vector<int32_t> result;
    for (const HostCall& call : calls) result.push_back(call.opcode);
    return result;
}

int32_t HostInstance::count(int32_t opcode) const {
    return static_cast<int32_t>(std::count_if(calls.begin(), calls.end(),
                                              [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

intptr_t HostInstance::callback(WireRecord* record, int32_t opcode, int32_t index, int32_t value,
                                void* pointer, float option) {
    HostInstance* instance = instanceFor(record);
    if (instance == nullptr) {
        std::lock_guard<std::mutex> guard(registryLock);
        ++strayCallCount;
        return 0;
    }
    // The pointer is logged as a plain number, since what it points at may be gone when the log is
    // read.
    HostCall call{record, opcode, index, value, reinterpret_cast<intptr_t>(pointer), option};
    // Logged before the observer runs, so the observer finds this call as the newest entry in
    // calls.
    instance->calls.push_back(call);
    if (instance->observer) instance->observer(call);
    return instance->answer(call);
}

intptr_t HostInstance::answer(const HostCall& call) {
    switch (call.opcode) {
        case wire::HOST_PIN_COUNT: return pinCountAnswer;
        case wire::HOST_STAMP: return stampAnswer;
        // An empty function answers 0; the default one answers 1000 plus the index, so pin 3 gives
        // 1003.
        case wire::HOST_PIN_VALUE: return pinValueAnswer ? pinValueAnswer(call.index) : 0;
        default: return 0;
    }
}

}  // namespace vorlix_host
