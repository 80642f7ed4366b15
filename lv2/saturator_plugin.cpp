#include "saturator_plugin.h"

#include <new>

namespace vorlix_lv2 {

float usableThreshold(const float* port) {
    if (port == nullptr) return vorlix_adapter::kThresholdDefault;
    return vorlix_adapter::usableThreshold(static_cast<double>(*port));
}

SaturatorPlugin* SaturatorPlugin::create(int channels, double sampleRate) noexcept {
    if (channels < 1 || channels > kMaxChannels) return nullptr;
    auto* plugin = new (std::nothrow) SaturatorPlugin(channels);
    if (plugin == nullptr) return nullptr;
    if (!plugin->core_.open(sampleRate, vorlix_effect::EffectChain::kChunkFrames)) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}

void SaturatorPlugin::connect(uint32_t port, void* data) noexcept {
    const auto n = static_cast<uint32_t>(core_.channels());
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
    core_.set(vorlix_adapter::kThreshold, static_cast<double>(usableThreshold(thresholdPort_)));
    core_.run(inputs_, outputs_, 0, frames);
}

}  // namespace vorlix_lv2
