/*
 * Carries the host's ports to the shared core. connect() only stores pointers; run() reads the
 * controls through them, passes on those whose bits changed, and then hands the audio buffers to
 * the core. Until activate() is called, run() returns at once.
 */
#include "saturator_plugin.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vorlix_lv2 {

using vorlix_adapter::kParameterCount;

float parameterOfPort(uint32_t id, const float* port) {
    if (port == nullptr) return vorlix_adapter::parameter(id).defaultValue;
    const float value = *port;
    // An enabled value of 1 gives Bypass 0, and 0 or -1 gives 1. NaN needs its own test because
    // NaN > 0 is false and would read as bypassed.
    if (id == vorlix_adapter::kBypass) return std::isnan(value) || value > 0.0f ? 0.0f : 1.0f;
    return vorlix_adapter::heldToRange(id, static_cast<double>(value));
}

SaturatorPlugin::PortReading SaturatorPlugin::readingOf(const float* port) noexcept {
    if (port == nullptr) return kUnconnected;
    uint32_t bits;
    // Comparing bits lets an unchanged NaN equal itself, where comparing floats would set it again
    // every run.
    std::memcpy(&bits, port, sizeof bits);
    return bits;
}

SaturatorPlugin* SaturatorPlugin::create(int channels, double sampleRate) noexcept {
    if (channels < 1 || channels > kMaxChannels) return nullptr;
    auto* plugin = new (std::nothrow) SaturatorPlugin(channels);
    if (plugin == nullptr) return nullptr;
    // LV2 names no longest run: the chain's buffers for any (it runs long
    // ones in pieces).
    if (!plugin->core_.open(sampleRate, vorlix_effect::EffectChain::kChunkFrames)) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}

void SaturatorPlugin::connect(uint32_t port, void* data) noexcept {
    // With two channels, ports 0 and 1 are inputs, 2 and 3 outputs, and port 5 is parameter 1.
    // Indices past the latency port are ignored.
    const auto n = static_cast<uint32_t>(core_.channels());
    if (port < n) {
        inputs_[port] = static_cast<const float*>(data);
    } else if (port < 2 * n) {
        outputs_[port - n] = static_cast<float*>(data);
    } else if (port < 2 * n + kParameterCount) {
        parameterPorts_[port - 2 * n] = static_cast<const float*>(data);
    } else if (port == 2 * n + kParameterCount) {
        latencyPort_ = static_cast<float*>(data);
    }
}

void SaturatorPlugin::activate() noexcept {
    // lastReadings_ is not cleared here, so core_ has to keep its set values through reset().
    core_.reset();
    active_ = true;
}

void SaturatorPlugin::run(uint32_t frames) noexcept {
    if (!active_) return;
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const PortReading reading = readingOf(parameterPorts_[id]);
        if (reading == lastReadings_[id]) continue;
        lastReadings_[id] = reading;
        core_.set(id, static_cast<double>(parameterOfPort(id, parameterPorts_[id])));
    }
    if (frames > 0) core_.run(inputs_, outputs_, 0, frames);
    if (latencyPort_ != nullptr) *latencyPort_ = static_cast<float>(core_.latency());
}

}  // namespace vorlix_lv2
