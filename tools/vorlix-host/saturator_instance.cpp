#include "saturator_instance.h"

#include <algorithm>
#include <cstring>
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

void SaturatorInstance::process(const float* signal, float threshold, float* output, uint32_t count) {
    uint32_t bits;
    std::memcpy(&bits, &threshold, sizeof bits);
    while (count > 0) {
        const auto n = std::min<size_t>(count, static_cast<size_t>(capacity_));
        // A call's Thresh samples are all its threshold, written only where
        // the buffer does not hold it yet: a long buffer is not filled again
        // for every short call.
        if (hasThresh_ && (bits != threshBits_ || n > threshFilled_)) {
            float* thresh = instance_.buffer(threshPin_);
            std::fill(thresh + (bits == threshBits_ ? threshFilled_ : 0), thresh + n, threshold);
            threshBits_ = bits;
            threshFilled_ = n;
        }
        std::copy(signal, signal + n, instance_.buffer(signalPin_));
        instance_.process(0, static_cast<int32_t>(n));
        const float* produced = instance_.buffer(outputPin_);
        std::copy(produced, produced + n, output);
        signal += n;
        output += n;
        count -= static_cast<uint32_t>(n);
    }
}

void SaturatorInstance::close() {
    instance_.observer = nullptr;
    if (instance_.alive()) instance_.close();
}

}  // namespace vorlix_tool
