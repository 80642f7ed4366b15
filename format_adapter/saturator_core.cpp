#include "saturator_core.h"

#include <cmath>
#include <cstring>

namespace vorlix_adapter {

bool SaturatorCore::open(double sampleRate) noexcept {
    close();
    // The saturator does not depend on the rate, but a rate that is no rate
    // at all is a host fault worth refusing plainly.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
    for (int c = 0; c < channels_; ++c) {
        if (!modules_[c].open(sampleRate)) {
            close();
            return false;
        }
    }
    open_ = true;
    return true;
}

void SaturatorCore::close() noexcept {
    for (ModuleChannel& module : modules_) module.close();
    open_ = false;
}

void SaturatorCore::run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to) noexcept {
    if (!open_ || to <= from || outputs == nullptr) return;
    bool complete = inputs != nullptr;
    for (int c = 0; c < channels_; ++c) {
        if (outputs[c] == nullptr || !complete || inputs[c] == nullptr) complete = false;
    }
    if (!complete) {
        for (int c = 0; c < channels_; ++c) {
            if (outputs[c] != nullptr) std::memset(outputs[c] + from, 0, (to - from) * sizeof(float));
        }
        return;
    }
    if (channels_ == 1) {
        runChannel(0, inputs[0] + from, outputs[0] + from, to - from);
        return;
    }
    // Each channel reads its input before writing its output, so an output
    // sharing its own channel's input is fine. An output that is the other
    // channel's input must wait until that channel has run.
    const bool leftOverwritesRight = outputs[0] == inputs[1];
    const bool rightOverwritesLeft = outputs[1] == inputs[0];
    if (leftOverwritesRight && rightOverwritesLeft) {
        runSwappedPair(inputs, outputs, from, to);
        return;
    }
    const int first = leftOverwritesRight ? 1 : 0;
    runChannel(first, inputs[first] + from, outputs[first] + from, to - from);
    runChannel(1 - first, inputs[1 - first] + from, outputs[1 - first] + from, to - from);
}

void SaturatorCore::runChannel(int channel, const float* input, float* output, uint32_t count) {
    if ((silentInputs_ >> channel & 1u) == 0) {
        modules_[channel].process(input, &threshold_, output, count);
        return;
    }
    // Each sample read before its output is written, as the module does, so
    // every sharing of buffers the module allows holds here too.
    for (uint32_t k = 0; k < count; ++k) output[k] = std::copysign(0.0f, input[k]);
}

void SaturatorCore::runSwappedPair(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to) {
    for (uint32_t at = from; at < to; at += kScratchFrames) {
        const uint32_t count = to - at < kScratchFrames ? to - at : kScratchFrames;
        std::memcpy(scratch_, inputs[1] + at, count * sizeof(float));
        runChannel(0, inputs[0] + at, outputs[0] + at, count);
        runChannel(1, scratch_, outputs[1] + at, count);
    }
}

void BlockRun::changeThreshold(uint32_t frame, double value) noexcept {
    runTo(frame < frames_ ? frame : frames_);
    core_.setThreshold(value);
}

void BlockRun::finish() noexcept { runTo(frames_); }

void BlockRun::runTo(uint32_t frame) {
    if (frame <= done_) return;
    core_.run(inputs_, outputs_, done_, frame);
    done_ = frame;
}

}  // namespace vorlix_adapter
