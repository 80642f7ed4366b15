/*
 * Sends each block through the effect chain, which calls back into shape(), which in turn drives
 * the module instance. The clip counters are fed from one of two places, chosen once in the
 * constructor: shape() when the settings differ from the defaults, countOutput() otherwise, so no
 * sample is counted twice. close() releases the chain before the instance its shaper uses.
 */
#include "render_channel.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vorlix_tool {

int32_t RenderChannel::moduleBlock(int32_t block, int factor) {
    if (factor <= 1) return block;  // at rest the chain hands over whole blocks
    const auto chunk = static_cast<int32_t>(vorlix_effect::EffectChain::kChunkFrames);
    // Were the chunk 64 frames, a block of 512 at factor 4 would give 256, not 2048.
    return std::min(block, chunk) * factor;
}

RenderChannel::RenderChannel(const vorlix_host::ModuleLibrary& library, const EffectSettings& settings,
                             float moduleRate, double hostRate, int32_t block)
    : instance_(library, moduleRate * static_cast<float>(settings.factor()), moduleBlock(block, settings.factor()),
                moduleBlock(block, settings.factor())),
      countsInShaper_(!settings.atDefaults()) {
    // Set before the first run, which starts at them: no move, no fade.
    settings.applyTo(chain_);
    // The chain calls back through `this`, so the channel must stay at one address.
    const vorlix_effect::Shaper shaper{this, shape};
    if (!chain_.prepare(hostRate, static_cast<uint32_t>(block), 1, &shaper)) throw std::bad_alloc();
}

void RenderChannel::shape(void* context, const float* in, float* out, uint32_t frames, float threshold) {
    auto& channel = *static_cast<RenderChannel*>(context);
    channel.instance_.process(in, threshold, out, frames);
    if (channel.countsInShaper_) channel.count(out, frames, threshold);
}

void RenderChannel::countOutput(const float* out, int32_t count, float threshold) {
    if (!countsInShaper_) this->count(out, static_cast<uint32_t>(count), threshold);
}

void RenderChannel::count(const float* samples, uint32_t frames, float threshold) {
    if (!counting_) return;
    moduleSamples_ += frames;
    const float clip = std::fabs(threshold);
    // At threshold 0 every silent sample would equal the limit and count as clipped; the total
    // above still grows.
    if (clip == 0.0f) return;
    int64_t clipped = 0;
    // The match is exact: at threshold -0.5 both 0.5 and -0.5 count, 0.4999 does not.
    for (uint32_t k = 0; k < frames; ++k) clipped += std::fabs(samples[k]) == clip;
    clippedSamples_ += clipped;
}

void RenderChannel::run(const float* in, float* out, int32_t count, float threshold) {
    const float* inputs[1] = {in};
    float* outputs[1] = {out};
    chain_.run(inputs, outputs, 0, static_cast<uint32_t>(count), threshold);
}

void RenderChannel::close() {
    chain_.release();
    instance_.close();
}

}  // namespace vorlix_tool
