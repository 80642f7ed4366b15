// One instance of the loaded module driven as the saturator it is: Signal
// and Thresh in, Output out, host buffers of a fixed capacity, samples
// copied in and out per call.
#pragma once

#include <cstdint>
#include <memory>

#include "host_instance.h"

namespace vorlix_tool {

class SaturatorInstance {
public:
    // makeModule, OP_SAMPLE_RATE, OP_BLOCK_SIZE, wires buffers of
    // `capacity` samples into the pins, OP_OPEN. Pins are found by name
    // ("Signal", "Thresh", "Output"), else by order of direction. Throws
    // ToolError when the module has no such pins.
    SaturatorInstance(const vorlix_host::ModuleLibrary& library, float sampleRate, int32_t blockSize,
                      int32_t capacity);
    ~SaturatorInstance();

    SaturatorInstance(const SaturatorInstance&) = delete;
    SaturatorInstance& operator=(const SaturatorInstance&) = delete;

    // An EVENT_PIN_STATE for the Signal pin; clears settled().
    void signalState(int32_t state);

    // `count` samples from `signal` to `output` (which may be `signal`), the
    // Thresh pin's buffer holding `threshold` throughout: processing calls
    // at offset 0, each of at most the capacity.
    void process(const float* signal, float threshold, float* output, uint32_t count);

    // Whether HOST_SETTLED has come since the last signalState().
    bool settled() const { return settled_; }

    void close();

private:
    vorlix_host::HostInstance instance_;
    int32_t capacity_;
    size_t signalPin_ = 0;
    size_t threshPin_ = 0;
    size_t outputPin_ = 0;
    bool hasThresh_ = false;
    bool settled_ = false;
    // The Thresh buffer's first threshFilled_ samples hold threshBits_.
    uint32_t threshBits_ = 0;
    size_t threshFilled_ = 0;
};

}  // namespace vorlix_tool
