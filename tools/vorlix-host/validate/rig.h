// A strict host around one instance: it watches every call the module makes
// (its own record, option 0.0, a known opcode, HOST_PROCESS_CHANGED exactly
// when record.process changed) and lays out guarded sample buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host_instance.h"
#include "verdict.h"
#include "sample_reference.h"

namespace vorlix_tool {

// A pin buffer: guard samples, then the samples from `offset` on.
struct GuardedBuffer {
    std::vector<float> samples;
    float sentinel = 0.0f;
};

class Rig {
public:
    Rig(const vorlix_host::ModuleLibrary& library, bool withCallback = true, intptr_t hostValue = 0x1234);
    ~Rig();

    bool created() const { return host.alive(); }
    vorlix_host::WireRecord* record() const { return host.record(); }

    // OP_PIN_INFO from 0 up on cleared records; keeps the audio pins with a
    // variable, by describe index.
    void findAudioPins();
    void open() { host.open(); afterCall(); }
    void process(int32_t offset, int32_t count) { host.process(offset, count); afterCall(); }
    void pinState(intptr_t target, int32_t state) { host.pinState(target, state); afterCall(); }
    void event(vorlix_host::WireEvent& e) { host.event(e); afterCall(); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr, float option = 0.0f) {
        const intptr_t answer = host.dispatch(opcode, index, value, pointer, option);
        afterCall();
        return answer;
    }
    intptr_t close();

    // Audio pins found, split by direction (indices into host.audioPins()).
    std::vector<size_t> inputs;
    std::vector<size_t> outputs;
    float** variable(size_t pin) { return host.audioPins().at(pin).variable; }
    int32_t position(size_t pin) { return host.audioPins().at(pin).describeIndex; }

    // Called with each host call while the module is inside it, after the
    // rig's own checks: what the host can read at that moment.
    std::function<void(const vorlix_host::HostCall&)> onCall;

    // Moves the protocol faults seen so far into `verdict`.
    void report(Verdict& verdict);
    void fault(const std::string& text);

    // Told of every new fault of any rig the moment it is seen (a check's
    // child process passes each on, in case the library crashes before the
    // check reports it); null for none. The faults report() then moves into
    // the verdict are not told to its listener again.
    static void witnessFaults(std::function<void(const std::string& text)> witness);

    vorlix_host::HostInstance host;

private:
    void watch(const vorlix_host::HostCall& call);
    void afterCall();

    vorlix_host::WireProcess announced_ = nullptr;  // record.process at the last notice
    std::vector<std::string> faults_;
    int64_t strayBefore_ = 0;
    bool withCallback_;
};

// Known host opcodes a module may send.
bool isHostOpcode(int32_t opcode);

// Bitwise float helpers for sentinel and exactness checks.
using vorlix_host::bitsOf;
using vorlix_host::floatOf;
using vorlix_host::sameSample;

// One 32-bit draw.
inline uint32_t draw(std::mt19937& random) { return static_cast<uint32_t>(random()); }

}  // namespace vorlix_tool
