#include "plugin_core.h"

#include "effect_chain.h"
#include "module_channel.h"

namespace tool_test {

struct PluginCore::Parts {
    static void shape(void* context, const float* in, float* out, uint32_t frames, float threshold) {
        static_cast<vorlix_adapter::ModuleChannel*>(context)->process(in, &threshold, out, frames);
    }
    vorlix_adapter::ModuleChannel modules[2];
    vorlix_effect::EffectChain chain;
    bool ok = true;
};

PluginCore::PluginCore(int channels, double sampleRate, const CoreSetting& setting) : parts_(new Parts) {
    vorlix_effect::Shaper shapers[2];
    for (int c = 0; c < channels && c < 2; ++c) {
        parts_->ok = parts_->modules[c].open(sampleRate) && parts_->ok;
        shapers[c] = {&parts_->modules[c], Parts::shape};
    }
    parts_->chain.setFactor(1 << setting.quality);
    parts_->chain.setDrive(setting.drive);
    parts_->chain.setOutput(setting.output);
    parts_->chain.setMix(setting.mix / 100.0f);
    parts_->ok = parts_->ok && parts_->chain.prepare(sampleRate, 4096, channels, shapers);
}

PluginCore::~PluginCore() = default;

bool PluginCore::ok() const { return parts_->ok; }

uint32_t PluginCore::latency() const { return parts_->chain.latency(); }

void PluginCore::run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to, float threshold) {
    parts_->chain.run(inputs, outputs, from, to, threshold);
}

}  // namespace tool_test
