#include "saturator_plugin.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vorlix_lv2 {

float usableThreshold(const float* port) {
    if (port == nullptr || std::isnan(*port)) return kThresholdDefault;
    const float value = *port;
    if (value < kThresholdMinimum) return kThresholdMinimum;
    if (value > kThresholdMaximum) return kThresholdMaximum;
    return value;
}

SaturatorPlugin* SaturatorPlugin::create(int channels, double sampleRate) noexcept {
    // The saturator does not depend on the rate, but a rate that is no rate
    // at all is a host fault worth refusing plainly.
    if (channels < 1 || channels > kMaxChannels) return nullptr;
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return nullptr;
    auto* plugin = new (std::nothrow) SaturatorPlugin(channels);
    if (plugin == nullptr) return nullptr;
    for (int c = 0; c < channels; ++c) {
        if (!plugin->modules_[c].open(sampleRate)) {
            delete plugin;
            return nullptr;
        }
    }
    return plugin;
}

void SaturatorPlugin::connect(uint32_t port, void* data) noexcept {
    const auto n = static_cast<uint32_t>(channels_);
    if (port < n) {
        inputs_[port] = static_cast<const float*>(data);
    } else if (port < 2 * n) {
        outputs_[port - n] = static_cast<float*>(data);
    } else if (port == 2 * n) {
        thresholdPort_ = static_cast<const float*>(data);
    }
}

void SaturatorPlugin::run(uint32_t frames) noexcept {
    if (!active_ || frames == 0) return;
    for (int c = 0; c < channels_; ++c) {
        if (inputs_[c] == nullptr || outputs_[c] == nullptr) {
            silenceOutputs(frames);
            return;
        }
    }
    threshold_ = usableThreshold(thresholdPort_);
    if (channels_ == 1) {
        runChannel(0, frames);
        return;
    }
    // Each channel reads its input before writing its output, so an output
    // sharing its own channel's input is fine. An output that is the other
    // channel's input must wait until that channel has run.
    const bool leftOverwritesRight = outputs_[0] == inputs_[1];
    const bool rightOverwritesLeft = outputs_[1] == inputs_[0];
    if (leftOverwritesRight && rightOverwritesLeft) {
        runSwappedPair(frames);
    } else if (leftOverwritesRight) {
        runChannel(1, frames);
        runChannel(0, frames);
    } else {
        runChannel(0, frames);
        runChannel(1, frames);
    }
}

void SaturatorPlugin::runChannel(int channel, uint32_t frames) {
    modules_[channel].process(inputs_[channel], &threshold_, outputs_[channel], frames);
}

void SaturatorPlugin::runSwappedPair(uint32_t frames) {
    for (uint32_t at = 0; at < frames; at += kScratchFrames) {
        const uint32_t count = frames - at < kScratchFrames ? frames - at : kScratchFrames;
        std::memcpy(scratch_, inputs_[1] + at, count * sizeof(float));
        modules_[0].process(inputs_[0] + at, &threshold_, outputs_[0] + at, count);
        modules_[1].process(scratch_, &threshold_, outputs_[1] + at, count);
    }
}

void SaturatorPlugin::silenceOutputs(uint32_t frames) {
    for (int c = 0; c < channels_; ++c) {
        if (outputs_[c] != nullptr) std::memset(outputs_[c], 0, frames * sizeof(float));
    }
}

}  // namespace vorlix_lv2
