#include "module_channel.h"

#include <cmath>
#include <cstring>

#include "entry_points.h"
#include "module_pins.h"

namespace vorlix_adapter {

using vorlix_host::kOutputPin;
using vorlix_host::kPinCount;
using vorlix_host::kSignalPin;
using vorlix_host::kThreshPin;

// The channel is the module's host: makeModule's host value is the channel.
// The module asks for the pin count while opening and reports that it
// installed its kernel. It is only ever opened here, never sent an event,
// so nothing reaches this from the processing path.
struct ChannelHost {
    static intptr_t VORLIX_CDECL answer(vorlix::InstanceRecord* record, int32_t opcode, int32_t, int32_t, void*,
                                        float) {
        if (opcode == vorlix::HOST_PIN_COUNT) return kPinCount;
        if (opcode == vorlix::HOST_PROCESS_CHANGED) {
            reinterpret_cast<ModuleChannel*>(record->hostValue)->kernelInstalled_ = true;
        }
        return 0;
    }
};

bool ModuleChannel::open(double sampleRate) {
    close();
    kernelInstalled_ = false;
    vorlix::InstanceRecord* record =
        makeModule(0, vorlix::MODULE_KIND, ChannelHost::answer, reinterpret_cast<intptr_t>(this));
    if (record == nullptr) return false;
    void* variables[kPinCount] = {};
    for (int32_t pin = 0; pin < kPinCount; ++pin) {
        vorlix::PinInfo info;
        std::memset(&info, 0, sizeof info);
        const bool described = record->dispatch(record, vorlix::OP_PIN_INFO, pin, 0, &info, 0.0f) != 0;
        const bool audio = info.dataType == vorlix::PIN_TYPE_AUDIO && info.variable != nullptr;
        const int32_t direction = pin == kOutputPin ? vorlix::PIN_OUT : vorlix::PIN_IN;
        if (!described || !audio || info.direction != direction) break;
        variables[pin] = info.variable;
    }
    record_ = record;
    if (variables[kOutputPin] == nullptr) {
        close();
        return false;
    }
    record->dispatch(record, vorlix::OP_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(sampleRate));
    // The kernel is installed only if the pin table could be allocated.
    record->dispatch(record, vorlix::OP_OPEN, 0, 0, nullptr, 0.0f);
    if (!kernelInstalled_) {
        close();
        return false;
    }
    signalVariable_ = static_cast<float**>(variables[kSignalPin]);
    threshVariable_ = static_cast<float**>(variables[kThreshPin]);
    outputVariable_ = static_cast<float**>(variables[kOutputPin]);
    return true;
}

void ModuleChannel::close() {
    if (record_ == nullptr) return;
    record_->dispatch(record_, vorlix::OP_CLOSE, 0, 0, nullptr, 0.0f);
    record_ = nullptr;
}

// Defined here, before its two callers, and always inlined into them: the
// chain's shaper call then costs no call more than a block of 1.1.0's.
[[gnu::always_inline]] inline void ModuleChannel::runModule(const float* signal, const float* thresh, float* output,
                                                            uint32_t count) {
    *signalVariable_ = const_cast<float*>(signal);
    *threshVariable_ = const_cast<float*>(thresh);
    *outputVariable_ = output;
    // The module counts in signed 32 bits; a longer run goes in pieces, each
    // reading the same threshold sample.
    constexpr uint32_t kLargestCall = 1u << 30;
    while (count > 0) {
        const uint32_t part = count < kLargestCall ? count : kLargestCall;
        record_->process(record_->object, 0, static_cast<int32_t>(part));
        *signalVariable_ += part;
        *outputVariable_ += part;
        count -= part;
    }
}

void ModuleChannel::process(const float* signal, const float* thresh, float* output, uint32_t count) {
    runModule(signal, thresh, output, count);
}

void ModuleChannel::shape(void* context, const float* in, float* out, uint32_t frames, float threshold) {
    auto* channel = static_cast<ModuleChannel*>(context);
    if (!channel->inputSilent_) {
        channel->runModule(in, &threshold, out, frames);
        return;
    }
    // Each sample read before its output is written, as the module does, so
    // every sharing of buffers the module allows holds here too.
    for (uint32_t k = 0; k < frames; ++k) out[k] = std::copysign(0.0f, in[k]);
}

}  // namespace vorlix_adapter
