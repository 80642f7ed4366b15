#include "saturator_instance.h"

#include <algorithm>
#include <vector>

#include "errors.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// The pin called `name` in `direction`, else the `nth` pin of that
// direction; false when there is neither.
bool findPin(const std::vector<vorlix_host::AudioPin>& pins, const char* name, int32_t direction, size_t nth,
             size_t& found) {
    for (size_t k = 0; k < pins.size(); ++k)
        if (pins[k].direction == direction && pins[k].name == name) return found = k, true;
    size_t seen = 0;
    for (size_t k = 0; k < pins.size(); ++k)
        if (pins[k].direction == direction && seen++ == nth) return found = k, true;
    return false;
}

}  // namespace

SaturatorInstance::SaturatorInstance(const vorlix_host::ModuleLibrary& library, float sampleRate,
                                     int32_t blockSize, int32_t capacity)
    : instance_(library), capacity_(capacity) {
    if (!instance_.create()) throw ToolError(library.path() + " makes no instance of module 0");
    instance_.observer = [this](const vorlix_host::HostCall& call) {
        if (call.opcode == w::HOST_SETTLED) settled_ = true;
    };
    instance_.setSampleRate(sampleRate);
    instance_.setBlockSize(blockSize);
    instance_.connectAudioPins(static_cast<size_t>(capacity));
    const auto& pins = instance_.audioPins();
    if (!findPin(pins, "Signal", w::PIN_IN, 0, signalPin_) || !findPin(pins, "Output", w::PIN_OUT, 0, outputPin_))
        throw ToolError(library.path() + " has no audio input and output pins to drive");
    hasThresh_ = findPin(pins, "Thresh", w::PIN_IN, 1, threshPin_) && threshPin_ != signalPin_;
    instance_.open();
}

SaturatorInstance::~SaturatorInstance() { close(); }

void SaturatorInstance::signalState(int32_t state) {
    settled_ = false;
    // The describe index is the table position as long as no pin is skipped,
    // which holds for every pin this host wires.
    instance_.pinState(instance_.audioPins()[signalPin_].describeIndex, state);
}

void SaturatorInstance::process(const float* signal, const float* threshold, float* output, int32_t count) {
    count = std::min(count, capacity_);
    const auto n = static_cast<size_t>(count);
    std::copy(signal, signal + n, instance_.buffer(signalPin_));
    if (hasThresh_) std::copy(threshold, threshold + n, instance_.buffer(threshPin_));
    instance_.process(0, count);
    const float* produced = instance_.buffer(outputPin_);
    std::copy(produced, produced + n, output);
}

void SaturatorInstance::close() {
    instance_.observer = nullptr;
    if (instance_.alive()) instance_.close();
}

}  // namespace vorlix_tool
