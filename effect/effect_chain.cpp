#include "effect_chain.h"

#include <cstring>
#include <new>

namespace vorlix_effect {

namespace {

using vorlix_oversampling::Oversampler;

constexpr int kFactors[3] = {2, 4, 8};

float heldTo(float value, float low, float high, float fallback) {
    if (value != value) return fallback;
    return value < low ? low : value > high ? high : value;
}

// Frames of `seconds` at `sampleRate`, rounded, at least one.
uint32_t framesOf(double seconds, double sampleRate) {
    const double frames = seconds * sampleRate + 0.5;
    if (frames < 1.0) return 1;
    if (frames > 4.0e9) return 4000000000u;
    return static_cast<uint32_t>(frames);
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The loops over a chunk's samples: each sample's steps alone, so that the
// compiler's vector loops (across samples, no pointer overlapping another)
// give the bits of these loops as written.
void scale(const float* __restrict in, float* __restrict out, uint32_t frames, float gain) {
    for (uint32_t i = 0; i < frames; ++i) out[i] = in[i] * gain;
}

void scale(const float* __restrict in, float* __restrict out, uint32_t frames, const float* __restrict gains) {
    for (uint32_t i = 0; i < frames; ++i) out[i] = in[i] * gains[i];
}

void scaleInPlace(float* __restrict samples, uint32_t frames, float gain) {
    for (uint32_t i = 0; i < frames; ++i) samples[i] *= gain;
}

void scaleInPlace(float* __restrict samples, uint32_t frames, const float* __restrict gains) {
    for (uint32_t i = 0; i < frames; ++i) samples[i] *= gains[i];
}

// The mix of a processed and a dry signal into the processed one's place:
// `share` of the processed, 1 - share of the dry.
void mix(float* __restrict processed, const float* __restrict dry, uint32_t frames, float share) {
    const float dryShare = 1.0f - share;
    for (uint32_t i = 0; i < frames; ++i) processed[i] = processed[i] * share + dry[i] * dryShare;
}

void mix(float* __restrict processed, const float* __restrict dry, uint32_t frames, const float* __restrict shares) {
    for (uint32_t i = 0; i < frames; ++i) processed[i] = processed[i] * shares[i] + dry[i] * (1.0f - shares[i]);
}

// A level of 0 gives 0, also where the cleared filters or the delay's old
// samples give an infinity or a NaN.
void fade(float* __restrict samples, uint32_t frames, const float* __restrict levels) {
    for (uint32_t i = 0; i < frames; ++i) samples[i] = levels[i] == 0.0f ? 0.0f : samples[i] * levels[i];
}

// `in` into `out` with every subnormal sample made a zero of its sign;
// answers the bits of the magnitudes written, ored (0: all zeros).
uint32_t copyFlushed(const float* __restrict in, float* __restrict out, uint32_t frames) {
    uint32_t magnitudes = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t bits = bitsOf(in[i]);
        if ((bits & 0x7f800000u) == 0) bits &= 0x80000000u;
        magnitudes |= bits & 0x7fffffffu;
        out[i] = floatOf(bits);
    }
    return magnitudes;
}

uint32_t copy(const float* __restrict in, float* __restrict out, uint32_t frames) {
    uint32_t magnitudes = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        magnitudes |= bitsOf(in[i]) & 0x7fffffffu;
        out[i] = in[i];
    }
    return magnitudes;
}

// The two copies above with a gain on the way: the bits of scale() and then
// the copy, in one pass.
uint32_t copyScaledFlushed(const float* __restrict in, float* __restrict out, uint32_t frames, float gain) {
    uint32_t magnitudes = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t bits = bitsOf(in[i] * gain);
        if ((bits & 0x7f800000u) == 0) bits &= 0x80000000u;
        magnitudes |= bits & 0x7fffffffu;
        out[i] = floatOf(bits);
    }
    return magnitudes;
}

uint32_t copyScaled(const float* __restrict in, float* __restrict out, uint32_t frames, float gain) {
    uint32_t magnitudes = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const float scaled = in[i] * gain;
        magnitudes |= bitsOf(scaled) & 0x7fffffffu;
        out[i] = scaled;
    }
    return magnitudes;
}

}  // namespace

// ------------------------------------------------------------ preparing --
uint32_t EffectChain::latencyOf(int factor) noexcept { return factor > 1 ? Oversampler::latencyOf(factor) : 0; }

// A linear-phase cascade answers an impulse over twice its delay; two frames
// more cover the rounding of its parts to whole frames.
uint32_t EffectChain::tailOf(int factor) noexcept {
    const uint32_t latency = latencyOf(factor);
    return latency > 0 ? 2 * latency + 2 : 0;
}

Oversampler* EffectChain::oversamplerOf(Channel& channel, int factor) noexcept {
    for (int k = 0; k < 3; ++k) {
        if (kFactors[k] == factor) return &channel.oversamplers[k];
    }
    return nullptr;
}

bool EffectChain::prepare(double sampleRate, uint32_t maxFrames, int channels, const Shaper* shapers) noexcept {
    release();
    // Also false for a NaN rate.
    if (!(sampleRate > 0.0 && sampleRate < 1.0e9) || maxFrames == 0 || channels < 1 || channels > kMaxChannels ||
        shapers == nullptr) {
        return false;
    }
    for (int c = 0; c < channels; ++c) {
        if (shapers[c].process == nullptr) return false;
    }
    const uint32_t chunk = maxFrames < kChunkFrames ? maxFrames : kChunkFrames;
    uint32_t longestDelay = 0;
    for (int factor : kFactors) {
        if (latencyOf(factor) > longestDelay) longestDelay = latencyOf(factor);
    }
    bool ready = true;
    for (int c = 0; c < channels && ready; ++c) {
        Channel& channel = channel_[c];
        channel.shaper = shapers[c];
        for (int k = 0; k < 3 && ready; ++k) ready = channel.oversamplers[k].prepare(kFactors[k], chunk);
        ready = ready && channel.dry.prepare(longestDelay, chunk);
        channel.work = ready ? new (std::nothrow) float[chunk] : nullptr;
        channel.delayed = channel.work != nullptr ? new (std::nothrow) float[chunk] : nullptr;
        channel.high = channel.delayed != nullptr ? new (std::nothrow) float[chunk * vorlix_oversampling::kMaxFactor]
                                                  : nullptr;
        ready = channel.high != nullptr;
    }
    float** perFrame[] = {&driveGains_, &outputGains_, &mixAmounts_, &bypassKeeps_, &qualityLevels_, &swapScratch_};
    for (float** buffer : perFrame) {
        if (ready) *buffer = new (std::nothrow) float[chunk];
        ready = ready && *buffer != nullptr;
    }
    if (!ready) {
        freeBuffers();
        return false;
    }
    channels_ = channels;
    chunkFrames_ = chunk;
    const uint32_t rampFrames = framesOf(kRampSeconds, sampleRate);
    drive_.setLength(rampFrames);
    output_.setLength(rampFrames);
    mixRamp_.setLength(rampFrames);
    bypass_.setLength(rampFrames);
    qualityFadeFrames_ = framesOf(kQualityFadeSeconds, sampleRate);
    quality_.start(qualityFadeFrames_, quality_.wantedFactor());
    startPending_ = true;
    forgetRest();
    lastRunSilent_ = false;
    return true;
}

void EffectChain::freeBuffers() noexcept {
    for (Channel& channel : channel_) {
        for (Oversampler& oversampler : channel.oversamplers) oversampler.prepare(0, 0);  // refused: holds nothing
        channel.dry.release();
        float** owned[] = {&channel.work, &channel.delayed, &channel.high};
        for (float** buffer : owned) {
            delete[] *buffer;
            *buffer = nullptr;
        }
        channel.shaper = Shaper{};
    }
    float** perFrame[] = {&driveGains_, &outputGains_, &mixAmounts_, &bypassKeeps_, &qualityLevels_, &swapScratch_};
    for (float** buffer : perFrame) {
        delete[] *buffer;
        *buffer = nullptr;
    }
}

void EffectChain::release() noexcept {
    freeBuffers();
    channels_ = 0;
    chunkFrames_ = 0;
    forgetRest();
}

void EffectChain::reset() noexcept {
    for (int c = 0; c < channels_; ++c) {
        for (Oversampler& oversampler : channel_[c].oversamplers) oversampler.reset();
        channel_[c].dry.clear();
    }
    startPending_ = true;
    forgetRest();
}

// ------------------------------------------------------------- settings --
// A setting that changes makes the next run look again whether the chain is
// at rest; the same setting again (as a host sends its parameters each
// block) costs nothing.
void EffectChain::setDrive(float decibels) noexcept {
    const float held = heldTo(decibels, kDriveMinDecibels, kDriveMaxDecibels, 0.0f);
    if (held == driveDecibels_) return;
    driveDecibels_ = held;
    drive_.moveTo(held);
    forgetRest();
}

void EffectChain::setOutput(float decibels) noexcept {
    const float held = heldTo(decibels, kOutputMinDecibels, kOutputMaxDecibels, 0.0f);
    if (held == outputDecibels_) return;
    outputDecibels_ = held;
    output_.moveTo(held);
    forgetRest();
}

void EffectChain::setMix(float amount) noexcept {
    const float held = heldTo(amount, 0.0f, 1.0f, 1.0f);
    if (held == mix_) return;
    mix_ = held;
    mixRamp_.moveTo(held);
    forgetRest();
}

void EffectChain::setFactor(int factor) noexcept {
    const int offered = factor >= 8 ? 8 : factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
    if (offered == quality_.wantedFactor()) return;
    quality_.want(offered);
    forgetRest();
}

void EffectChain::setBypass(bool bypassed) noexcept {
    if (bypassed == bypassed_) return;
    bypassed_ = bypassed;
    bypass_.head(bypassed);
    forgetRest();
}

void EffectChain::startAtSettings() noexcept {
    drive_.moveTo(driveDecibels_);
    drive_.settle();
    output_.moveTo(outputDecibels_);
    output_.settle();
    mixRamp_.moveTo(mix_);
    mixRamp_.settle();
    bypass_.head(bypassed_);
    bypass_.settle();
    quality_.start(qualityFadeFrames_, quality_.wantedFactor());
    startPending_ = false;
}

bool EffectChain::atRest() const noexcept {
    if (startPending_) {
        return quality_.wantedFactor() == 1 && driveDecibels_ == 0.0f && outputDecibels_ == 0.0f && mix_ == 1.0f &&
               !bypassed_;
    }
    return quality_.steady() && quality_.factor() == 1 && drive_.atUnity() && output_.atUnity() &&
           !mixRamp_.moving() && mixRamp_.steadyValue() == 1.0f && bypass_.atZero() && !bypass_.moving();
}

// -------------------------------------------------------------- running --
void EffectChain::forgetRest() noexcept {
    restKnown_ = false;
    straight_ = false;
}

void EffectChain::learnRest() noexcept {
    if (startPending_) startAtSettings();
    straight_ = atRest();
    restKnown_ = true;
    if (straight_) lastRunSilent_ = false;  // not looked at from now on
}

// The shortcut first: known to be at rest, every buffer there, nothing
// between the host's buffers and the shaper. Each way on is a jump, so that
// the shortcut costs the host no frame of its own.
void EffectChain::run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to,
                      float threshold) noexcept {
    if (straight_ && from < to && inputs != nullptr && outputs != nullptr && inputs[0] != nullptr &&
        outputs[0] != nullptr) {
        if (channels_ == 1) {
            const Shaper& shaper = channel_[0].shaper;
            shaper.process(shaper.context, inputs[0] + from, outputs[0] + from, to - from, threshold);
            return;
        }
        if (inputs[1] != nullptr && outputs[1] != nullptr) {
            runAtRest(inputs, outputs, from, to, threshold);
            return;
        }
    }
    runOtherwise(inputs, outputs, from, to, threshold);
}

void EffectChain::runOtherwise(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to,
                               float threshold) noexcept {
    if (!prepared() || to <= from || outputs == nullptr) return;
    bool complete = inputs != nullptr;
    for (int c = 0; c < channels_; ++c) complete = complete && inputs[c] != nullptr && outputs[c] != nullptr;
    if (!complete) {
        for (int c = 0; c < channels_; ++c) {
            if (outputs[c] != nullptr) std::memset(outputs[c] + from, 0, (to - from) * sizeof(float));
        }
        lastRunSilent_ = true;
        forgetRest();
        return;
    }
    if (!restKnown_) learnRest();
    if (straight_) {
        runAtRest(inputs, outputs, from, to, threshold);
        return;
    }
    lastRunSilent_ = true;
    for (uint32_t at = from; at < to;) {
        if (quality_.dueToChange()) {
            const int factor = quality_.wantedFactor();
            for (int c = 0; c < channels_; ++c) {
                if (Oversampler* oversampler = oversamplerOf(channel_[c], factor)) oversampler->reset();
            }
            quality_.change(tailOf(factor));
        }
        uint32_t frames = to - at < chunkFrames_ ? to - at : chunkFrames_;
        if (quality_.framesBeforeChange() < frames) frames = quality_.framesBeforeChange();
        runChunk(inputs, outputs, at, frames, threshold);
        at += frames;
    }
    // A move may have ended.
    forgetRest();
}

// Each channel reads its input before writing its output, so an output
// sharing its own channel's input is fine, and so is the right output being
// the left input once the left has run. The left output
// being the right input makes the right run first; both crosswise (a
// swapped pair), the right input runs from a copy.
void EffectChain::runAtRest(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to,
                            float threshold) noexcept {
    auto shape = [&](int c, const float* in, float* out, uint32_t frames) {
        channel_[c].shaper.process(channel_[c].shaper.context, in, out, frames, threshold);
    };
    if (channels_ == 1) {
        shape(0, inputs[0] + from, outputs[0] + from, to - from);
        return;
    }
    if (outputs[0] != inputs[1]) {
        shape(0, inputs[0] + from, outputs[0] + from, to - from);
        shape(1, inputs[1] + from, outputs[1] + from, to - from);
        return;
    }
    if (outputs[1] != inputs[0]) {
        shape(1, inputs[1] + from, outputs[1] + from, to - from);
        shape(0, inputs[0] + from, outputs[0] + from, to - from);
        return;
    }
    for (uint32_t at = from; at < to; at += chunkFrames_) {
        const uint32_t frames = to - at < chunkFrames_ ? to - at : chunkFrames_;
        std::memcpy(swapScratch_, inputs[1] + at, frames * sizeof(float));
        shape(0, inputs[0] + at, outputs[0] + at, frames);
        shape(1, swapScratch_, outputs[1] + at, frames);
    }
}

EffectChain::ChunkLevels EffectChain::levelsOfChunk(uint32_t frames) noexcept {
    ChunkLevels levels{};
    levels.driveMoves = drive_.moving();
    if (levels.driveMoves) drive_.fill(driveGains_, frames);
    levels.drive = drive_.steadyGain();
    levels.outputMoves = output_.moving();
    if (levels.outputMoves) output_.fill(outputGains_, frames);
    levels.output = output_.steadyGain();
    levels.mixMoves = mixRamp_.moving();
    if (levels.mixMoves) mixRamp_.fill(mixAmounts_, frames);
    levels.mix = mixRamp_.steadyValue();
    levels.bypassMoves = bypass_.moving();
    if (levels.bypassMoves) {
        // The crossfade's position is the dry signal's share.
        bypass_.fill(bypassKeeps_, frames);
        for (uint32_t i = 0; i < frames; ++i) bypassKeeps_[i] = 1.0f - bypassKeeps_[i];
    }
    levels.bypass = bypass_.atOne() ? 1.0f : 0.0f;
    levels.qualityMoves = !quality_.steady();
    if (levels.qualityMoves) quality_.fill(qualityLevels_, frames);
    levels.quality = 1.0f;
    levels.dryRead = levels.mixMoves || levels.mix != 1.0f || levels.bypassMoves || levels.bypass == 1.0f;
    levels.outputAtWrite = !levels.dryRead && !levels.qualityMoves && !levels.outputMoves;
    return levels;
}

// All inputs are read (into each channel's buffers) before any output is
// written, so the buffers may be shared in any way.
void EffectChain::runChunk(const float* const* inputs, float* const* outputs, uint32_t at, uint32_t frames,
                           float threshold) noexcept {
    const ChunkLevels levels = levelsOfChunk(frames);
    for (int c = 0; c < channels_; ++c) processChannel(channel_[c], inputs[c] + at, frames, threshold, levels);
    bool silent = true;
    for (int c = 0; c < channels_; ++c) silent = writeOutput(channel_[c], outputs[c] + at, frames, levels) && silent;
    lastRunSilent_ = lastRunSilent_ && silent;
}

// The processed signal of one channel into channel.work, mixed with the dry
// one and crossfaded for Bypass; Output too, unless it is the last step,
// which writeOutput then takes on its way out. A setting at its identity is
// left out, not multiplied by one, so that it keeps every sample as it is.
void EffectChain::processChannel(Channel& channel, const float* input, uint32_t frames, float threshold,
                                 const ChunkLevels& levels) noexcept {
    const float* driven = input;
    if (levels.driveMoves) {
        scale(input, channel.work, frames, driveGains_);
        driven = channel.work;
    } else if (levels.drive != 1.0f) {
        scale(input, channel.work, frames, levels.drive);
        driven = channel.work;
    }
    const int factor = quality_.factor();
    Oversampler* oversampler = oversamplerOf(channel, factor);
    if (oversampler == nullptr) {
        channel.shaper.process(channel.shaper.context, driven, channel.work, frames, threshold);
    } else {
        const uint32_t highFrames = frames * static_cast<uint32_t>(factor);
        oversampler->up(driven, channel.high, frames);
        channel.shaper.process(channel.shaper.context, channel.high, channel.high, highFrames, threshold);
        oversampler->down(channel.high, channel.work, frames);
    }
    if (levels.outputMoves) {
        scaleInPlace(channel.work, frames, outputGains_);
    } else if (levels.output != 1.0f && !levels.outputAtWrite) {
        scaleInPlace(channel.work, frames, levels.output);
    }

    // In Exact the dry signal is the input itself, read here before any
    // output is written; the delay line fills again during the silence of a
    // change to an oversampled factor, which lasts longer than its delay.
    // Unread, it is only kept up to date.
    const float* dry = input;
    if (oversampler != nullptr) {
        if (levels.dryRead) {
            channel.dry.pass(input, channel.delayed, frames, latencyOf(factor));
            dry = channel.delayed;
        } else {
            channel.dry.push(input, frames);
        }
    }
    if (levels.mixMoves) {
        mix(channel.work, dry, frames, mixAmounts_);
    } else if (levels.mix == 0.0f) {
        std::memcpy(channel.work, dry, frames * sizeof(float));
    } else if (levels.mix != 1.0f) {
        mix(channel.work, dry, frames, levels.mix);
    }
    if (levels.bypassMoves) {
        mix(channel.work, dry, frames, bypassKeeps_);
    } else if (levels.bypass == 1.0f) {
        std::memcpy(channel.work, dry, frames * sizeof(float));
    }
}

// channel.work at the Quality fade's level, or at Output's where that is
// the last step, into `output`; in the oversampled modes with every
// subnormal sample made a zero of its sign. The filters' own output has
// none, so where nothing came after them a plain copy gives those bits.
// Answers whether every sample written was a zero.
bool EffectChain::writeOutput(Channel& channel, float* output, uint32_t frames, const ChunkLevels& levels) noexcept {
    if (levels.qualityMoves) fade(channel.work, frames, qualityLevels_);
    const bool oversampled = quality_.factor() > 1;
    uint32_t magnitudes;
    if (levels.outputAtWrite && levels.output != 1.0f) {
        magnitudes = oversampled ? copyScaledFlushed(channel.work, output, frames, levels.output)
                                 : copyScaled(channel.work, output, frames, levels.output);
    } else if (oversampled && !levels.outputAtWrite) {
        magnitudes = copyFlushed(channel.work, output, frames);
    } else {
        magnitudes = copy(channel.work, output, frames);
    }
    return magnitudes == 0;
}

}  // namespace vorlix_effect
