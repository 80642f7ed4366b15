// The bundle's one exported symbol, lv2_descriptor, and the callbacks of the
// plug-ins it lists. The URIs come from lv2/CMakeLists.txt, which writes the
// same ones into the .ttl files.
#include <lv2/core/lv2.h>

#include "saturator_plugin.h"

namespace vorlix_lv2 {
namespace {

SaturatorPlugin* pluginOf(LV2_Handle handle) { return static_cast<SaturatorPlugin*>(handle); }

template <int Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    return SaturatorPlugin::create(Channels, sampleRate);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { pluginOf(handle)->connect(port, data); }
void activate(LV2_Handle handle) { pluginOf(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { pluginOf(handle)->run(frames); }
void deactivate(LV2_Handle handle) { pluginOf(handle)->deactivate(); }
void cleanup(LV2_Handle handle) { delete pluginOf(handle); }
const void* extensionData(const char*) { return nullptr; }

template <int Channels>
constexpr LV2_Descriptor descriptor(const char* uri) {
    return {uri, instantiate<Channels>, connectPort, activate, run, deactivate, cleanup, extensionData};
}

// The CV variant has the mono plug-in's ports; only its .ttl differs.
const LV2_Descriptor kDescriptors[] = {
    descriptor<1>(VORLIX_LV2_URI_MONO),
    descriptor<2>(VORLIX_LV2_URI_STEREO),
    descriptor<1>(VORLIX_LV2_URI_CV),
};

}  // namespace
}  // namespace vorlix_lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    constexpr uint32_t count = sizeof vorlix_lv2::kDescriptors / sizeof vorlix_lv2::kDescriptors[0];
    return index < count ? &vorlix_lv2::kDescriptors[index] : nullptr;
}
