// The LV2 plug-in instance: one to two audio channels and the threshold
// control (or CV) port, over the adapter core that every format shares
// (format_adapter/). Everything the host may get wrong is settled there or
// here, before the module sees it.
#pragma once

#include <cstdint>

#include "saturator_core.h"

namespace vorlix_lv2 {

// The threshold the module is given for a port value: clamped to the
// declared range, and the default for a NaN or an unconnected port.
float usableThreshold(const float* port);

class SaturatorPlugin {
public:
    static constexpr int kMaxChannels = vorlix_adapter::SaturatorCore::kMaxChannels;

    // Null for a refused channel count or sample rate (zero, negative or not
    // finite), or when the module cannot be made.
    static SaturatorPlugin* create(int channels, double sampleRate) noexcept;

    // Ports: inputs 0..n-1, outputs n..2n-1, then the threshold at 2n.
    void connect(uint32_t port, void* data) noexcept;
    void activate() noexcept { active_ = true; }
    void deactivate() noexcept { active_ = false; }
    // Real-time: reads the threshold once, then runs each channel's module.
    // Before activate, or with 0 frames, it touches nothing; with an audio
    // port unconnected it writes silence to the connected outputs.
    void run(uint32_t frames) noexcept;

private:
    explicit SaturatorPlugin(int channels) : core_(channels) {}

    vorlix_adapter::SaturatorCore core_;
    bool active_ = false;
    const float* inputs_[kMaxChannels] = {};
    float* outputs_[kMaxChannels] = {};
    const float* thresholdPort_ = nullptr;
};

}  // namespace vorlix_lv2
