// The LV2 plug-in instance: one to two audio channels, each a module
// instance of its own, and the threshold control (or CV) port. Everything
// the host may get wrong is settled here, before the module sees it.
#pragma once

#include <cstdint>

#include "module_channel.h"

namespace vorlix_lv2 {

// The threshold port's declared range and default; the bundle's .ttl is
// configured from the same values (lv2/CMakeLists.txt).
constexpr float kThresholdMinimum = VORLIX_LV2_THRESH_MIN;
constexpr float kThresholdDefault = VORLIX_LV2_THRESH_DEFAULT;
constexpr float kThresholdMaximum = VORLIX_LV2_THRESH_MAX;

// The threshold the module is given for a port value: clamped to the
// declared range, and the default for a NaN or an unconnected port.
float usableThreshold(const float* port);

class SaturatorPlugin {
public:
    static constexpr int kMaxChannels = 2;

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
    explicit SaturatorPlugin(int channels) : channels_(channels) {}
    void runChannel(int channel, uint32_t frames);
    void runSwappedPair(uint32_t frames);
    void silenceOutputs(uint32_t frames);

    int channels_;
    bool active_ = false;
    const float* inputs_[kMaxChannels] = {};
    float* outputs_[kMaxChannels] = {};
    const float* thresholdPort_ = nullptr;
    float threshold_ = kThresholdDefault;  // this run's, read once
    ModuleChannel modules_[kMaxChannels];
    // For a host that hands out the left output as the right input and the
    // right output as the left input: the right input goes through here.
    static constexpr uint32_t kScratchFrames = 256;
    float scratch_[kScratchFrames] = {};
};

}  // namespace vorlix_lv2
