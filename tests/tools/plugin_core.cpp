/*
 * Hides the adapter's core behind a pointer to a type defined only here: construction hands over
 * the settings, then opens the core and keeps the result for ok(), and each run() sets its
 * threshold before it processes its frames.
 */
#include "plugin_core.h"

#include "saturator_core.h"

namespace tool_test {

namespace a = vorlix_adapter;

struct PluginCore::Parts {
    explicit Parts(int channels) : core(channels) {}
    a::SaturatorCore core;
    bool ok = false;
};

PluginCore::PluginCore(int channels, double sampleRate, const CoreSetting& setting) : parts_(new Parts(channels)) {
    // In the table's units, as a format hands on what its host sent.
    parts_->core.set(a::kQuality, setting.quality);
    parts_->core.set(a::kDrive, setting.drive);
    parts_->core.set(a::kOutput, setting.output);
    parts_->core.set(a::kMix, setting.mix);
    parts_->ok = parts_->core.open(sampleRate, 4096);
}

// Defaulted here, where Parts is complete: unique_ptr cannot delete a type that is only declared,
// as in the header.
PluginCore::~PluginCore() = default;

bool PluginCore::ok() const { return parts_->ok; }

uint32_t PluginCore::latency() const { return parts_->core.latency(); }

void PluginCore::run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to, float threshold) {
    parts_->core.set(a::kThreshold, threshold);
    parts_->core.run(inputs, outputs, from, to);
}

}  // namespace tool_test
