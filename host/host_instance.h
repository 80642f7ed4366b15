// One instance of a loaded module, driven as a host drives it: through the
// record's three entries, with a service callback that logs every call the
// module makes and answers with values the caller chooses, and with sample
// buffers the host owns and wires into the module's pin variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "entry_caller.h"
#include "module_library.h"
#include "module_pins.h"
#include "wire_layout.h"

namespace vorlix_host {

// One call the module made to the host.
struct HostCall {
    const WireRecord* record;
    int32_t opcode;
    int32_t index;
    int32_t value;
    intptr_t pointer;
    float option;
};

// An audio pin as the host wired it.
struct AudioPin {
    int32_t describeIndex;
    int32_t direction;
    std::string name;
    float** variable;            // the module's pin variable
    std::vector<float> samples;  // the host's buffer, unless rebound
};

class HostInstance {
public:
    explicit HostInstance(const ModuleLibrary& library) : library_(library) {}
    ~HostInstance();

    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    // makeModule; false when it answered null. Without a callback the module
    // gets a null HostCallback.
    bool create(bool withCallback = true, intptr_t hostValue = 0x1234, int32_t index = 0,
                int32_t kind = 1);
    bool alive() const { return record_ != nullptr; }
    WireRecord* record() const { return record_; }

    // Entries of the record.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                      float option = 0.0f);
    void process(int32_t offset, int32_t count);
    void event(WireEvent& event);

    // Opcodes and events with names.
    void open() { dispatch(wire::OP_OPEN); }
    intptr_t close();  // the record is gone afterwards
    void setSampleRate(float rate) { dispatch(wire::OP_SAMPLE_RATE, 0, 0, nullptr, rate); }
    void setBlockSize(int32_t size) { dispatch(wire::OP_BLOCK_SIZE, 0, size); }
    bool pinInfo(int32_t index, WirePinInfo& info) {
        return dispatch(wire::OP_PIN_INFO, index, 0, &info) != 0;
    }
    void pinState(intptr_t target, int32_t state);

    // Asks OP_PIN_INFO from index 0 up and, for each audio pin with a
    // variable, gives it a zeroed buffer of `frames` samples and writes the
    // buffer's address into the variable.
    void connectAudioPins(size_t frames);
    std::vector<AudioPin>& audioPins() { return pins_; }
    float* buffer(size_t pin) { return pins_.at(pin).samples.data(); }
    // Points a pin at memory the caller owns (for in-place processing).
    void rebind(size_t pin, float* samples) { *pins_.at(pin).variable = samples; }

    // Answers the module receives.
    intptr_t pinCountAnswer = kPinCount;
    intptr_t stampAnswer = 0x5eed;
    std::function<int32_t(int32_t index)> pinValueAnswer = [](int32_t index) { return 1000 + index; };

    // What the module said to the host, in order.
    std::vector<HostCall> calls;
    std::vector<int32_t> opcodes() const;
    int32_t count(int32_t opcode) const;

    // Every call into the library goes through this caller.
    EntryCaller* caller = &EntryCaller::plain();

    // Called with each call as it arrives, before it is answered; lets a
    // checker look at the record while the module is inside the call.
    std::function<void(const HostCall&)> observer;
    // Calls that named a record no live instance holds; they are answered 0.
    static int64_t strayCalls();

private:
    static intptr_t callback(WireRecord* record, int32_t opcode, int32_t index, int32_t value,
                             void* pointer, float option);
    intptr_t answer(const HostCall& call);

    const ModuleLibrary& library_;
    WireRecord* record_ = nullptr;
    std::vector<AudioPin> pins_;
};

}  // namespace vorlix_host
