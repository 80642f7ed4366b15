/*
 * Runs the modules and the effect chain as one unit and splits a host block at its parameter
 * changes. SaturatorCore keeps the held values in values_, which outlive close(), and passes each
 * change on to the chain. BlockRun runs the frames before a change at the old values, then sets
 * the new one.
 */
#include "saturator_core.h"

#include <cmath>

namespace vorlix_adapter {

using vorlix_effect::EffectChain;

bool SaturatorCore::open(double sampleRate, uint32_t maxFrames) noexcept {
    close();
    // The saturator does not depend on the rate, but a rate that is no rate
    // at all is a host fault worth refusing plainly.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
    vorlix_effect::Shaper shapers[kMaxChannels];
    for (int c = 0; c < channels_; ++c) {
        if (!modules_[c].open(sampleRate)) {
            close();
            // Also closes the channels opened before the one that failed.
            return false;
        }
        shapers[c] = modules_[c].shaper();
    }
    const uint32_t frames = maxFrames == 0 ? EffectChain::kChunkFrames : maxFrames;
    if (!chain_.prepare(sampleRate, frames, channels_, shapers)) {
        close();
        return false;
    }
    // Set last, since run() does nothing until it is true.
    open_ = true;
    return true;
}

void SaturatorCore::close() noexcept {
    // The chain goes before the modules that its shapers came from. The loop covers unopened
    // modules too, so their close() must allow that.
    chain_.release();
    for (ModuleChannel& module : modules_) module.close();
    open_ = false;
}

void SaturatorCore::set(uint32_t id, double value) noexcept {
    if (!isParameter(id)) return;
    // Stored first, because apply() reads the held value back from values_.
    values_.set(id, value);
    apply(id);
}

void SaturatorCore::set(const ParameterValues& values) noexcept {
    for (uint32_t id = 0; id < kParameterCount; ++id) set(id, static_cast<double>(values.get(id)));
}

// The threshold goes to every run as it stands; the others to the chain,
// which moves them.
void SaturatorCore::apply(uint32_t id) noexcept {
    switch (id) {
        case kDrive: chain_.setDrive(values_.drive); break;
        case kOutput: chain_.setOutput(values_.output); break;
        case kMix: chain_.setMix(mixShareOf(values_.mix)); break;
        case kQuality: chain_.setFactor(factorOfQuality(static_cast<double>(values_.quality))); break;
        case kBypass: chain_.setBypass(values_.bypass != 0.0f); break;
        default: break;
    }
}

uint32_t SaturatorCore::latency() const noexcept {
    return EffectChain::latencyOf(factorOfQuality(static_cast<double>(values_.quality)));
}

uint32_t SaturatorCore::tail() const noexcept {
    // After a change from 8x to Exact this is 0 while the chain may still use 8x, hence the larger
    // of the two.
    const uint32_t set = EffectChain::tailOf(factorOfQuality(static_cast<double>(values_.quality)));
    const uint32_t inUse = chain_.tailFrames();
    return set > inUse ? set : inUse;
}

void SaturatorCore::reset() noexcept { chain_.reset(); }

void BlockRun::change(uint32_t frame, uint32_t id, double value) noexcept {
    if (!isParameter(id)) return;
    // In a block of 256, a change at 64 first runs frames 0 to 63; one at 300 runs all 256.
    runTo(frame < frames_ ? frame : frames_);
    core_.set(id, value);
}

// Without this call the frames after the last change are never run.
void BlockRun::finish() noexcept { runTo(frames_); }

void BlockRun::runTo(uint32_t frame) {
    // done_ only grows, so no frame runs twice, and a second change at the same frame runs
    // nothing.
    if (frame <= done_) return;
    core_.run(inputs_, outputs_, done_, frame);
    done_ = frame;
}

}  // namespace vorlix_adapter
