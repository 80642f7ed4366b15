// The callbacks every LV2 plug-in of ours has, over SaturatorPlugin, and the
// descriptor that names them. Each bundle's binary lists its own plug-ins
// with these (lv2_entry.cpp, lv2_cv_entry.cpp).
#pragma once

#include <lv2/core/lv2.h>

#include "saturator_plugin.h"

namespace vorlix_lv2 {

inline SaturatorPlugin* pluginOf(LV2_Handle handle) { return static_cast<SaturatorPlugin*>(handle); }

template <int Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    return SaturatorPlugin::create(Channels, sampleRate);
}

inline void connectPort(LV2_Handle handle, uint32_t port, void* data) { pluginOf(handle)->connect(port, data); }
inline void activate(LV2_Handle handle) { pluginOf(handle)->activate(); }
inline void run(LV2_Handle handle, uint32_t frames) { pluginOf(handle)->run(frames); }
inline void deactivate(LV2_Handle handle) { pluginOf(handle)->deactivate(); }
inline void cleanup(LV2_Handle handle) { delete pluginOf(handle); }
inline const void* extensionData(const char*) { return nullptr; }

template <int Channels>
constexpr LV2_Descriptor descriptor(const char* uri) {
    return {uri, instantiate<Channels>, connectPort, activate, run, deactivate, cleanup, extensionData};
}

// lv2_descriptor's answer for a bundle's table of descriptors.
template <uint32_t Count>
const LV2_Descriptor* listed(const LV2_Descriptor (&descriptors)[Count], uint32_t index) {
    return index < Count ? &descriptors[index] : nullptr;
}

}  // namespace vorlix_lv2
