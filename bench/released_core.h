// 1.1.0's plug-in core, kept as the yardstick of the plug-ins' cost at rest:
// one module instance per channel (ModuleChannel) run straight from the
// host's buffers at one threshold, the way SaturatorCore::run did before the
// effect chain, for the buffers the benchmark hands it (every channel there,
// none shared).
#pragma once

#include <cstdint>

#include "module_channel.h"

namespace bench {

class ReleasedCore {
public:
    explicit ReleasedCore(int channels) : channels_(channels) {}

    bool open(double sampleRate) {
        for (int c = 0; c < channels_; ++c) {
            if (!modules_[c].open(sampleRate)) return false;
        }
        return true;
    }

    void run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to, float threshold) {
        if (to <= from) return;
        for (int c = 0; c < channels_; ++c) modules_[c].process(inputs[c] + from, &threshold, outputs[c] + from, to - from);
    }

private:
    int channels_;
    vorlix_adapter::ModuleChannel modules_[2];
};

}  // namespace bench
