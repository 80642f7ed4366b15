// One instance of the module, driven through its own boundary exactly as a
// host drives the DLL: makeModule, OP_PIN_INFO for the pin variables,
// OP_SAMPLE_RATE, OP_OPEN, then record.process for every block. Every
// plug-in format runs one of these per audio channel, so its samples are the
// module's own, whatever the module's kernel looks like inside.
#pragma once

#include <cstdint>

#include "effect_chain.h"

namespace vorlix {
struct InstanceRecord;  // the module's record (framework/host_interface.h)
}

namespace vorlix_adapter {

class ModuleChannel {
public:
    ModuleChannel() = default;
    ~ModuleChannel() { close(); }
    ModuleChannel(const ModuleChannel&) = delete;
    ModuleChannel& operator=(const ModuleChannel&) = delete;

    // Creates and opens the instance; false (and nothing held) if the module
    // refuses or an allocation fails. Not real-time: it allocates.
    bool open(double sampleRate);
    void close();

    // One block: Output[0..count) from Signal[0..count) at the threshold
    // *thresh, read once. `output` may equal `signal`. Real-time safe: the
    // module's installed routine, nothing else.
    void process(const float* signal, const float* thresh, float* output, uint32_t count);

    // This channel as the effect chain's shaper: process() at the chain's
    // threshold, defined beside it so that the call inlines. While the input
    // is marked silent, each output sample is its input's zero instead (the
    // module maps a zero to itself, sign and all, at every threshold of the
    // range), and the module is not called.
    vorlix_effect::Shaper shaper() { return vorlix_effect::Shaper{this, shape}; }
    void setInputSilent(bool silent) { inputSilent_ = silent; }

private:
    friend struct ChannelHost;  // the module's host callback (module_channel.cpp)

    static void shape(void* context, const float* in, float* out, uint32_t frames, float threshold);
    // process() itself, inlined into both process() and shape()
    // (module_channel.cpp alone calls it).
    void runModule(const float* signal, const float* thresh, float* output, uint32_t count);

    vorlix::InstanceRecord* record_ = nullptr;
    // The module's pin variables, learned from OP_PIN_INFO: the host writes
    // its buffer addresses into them before each block.
    // The module only reads Signal and Thresh through its float* fields.
    float** signalVariable_ = nullptr;
    float** threshVariable_ = nullptr;
    float** outputVariable_ = nullptr;
    bool kernelInstalled_ = false;  // set by the module's HOST_PROCESS_CHANGED
    bool inputSilent_ = false;
};

}  // namespace vorlix_adapter
