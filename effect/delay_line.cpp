/*
 * Each block is copied into the ring at the write position before the delayed one is read out
 * behind it; without a ring, pass and push do nothing.
 */
#include "delay_line.h"

#include <cstring>
#include <new>

namespace vorlix_effect {

bool DelayLine::prepare(uint32_t maxDelay, uint32_t maxFrames) noexcept {
    release();
    // Room for the oldest sample still wanted while a whole call is written.
    uint32_t size = 1;
    while (size < maxDelay + maxFrames) size *= 2;
    ring_ = new (std::nothrow) float[size];
    if (ring_ == nullptr) return false;
    // maxDelay 100 and maxFrames 256 need 356, so size is 512 and the mask 511.
    mask_ = size - 1;
    clear();
    return true;
}

void DelayLine::release() noexcept {
    // Deleting null does nothing, so release may be repeated.
    delete[] ring_;
    ring_ = nullptr;
    mask_ = 0;
}

void DelayLine::clear() noexcept {
    if (ring_ != nullptr) std::memset(ring_, 0, (mask_ + 1) * sizeof(float));
    writeAt_ = 0;
}

void DelayLine::copyIn(const float* in, uint32_t at, uint32_t frames) noexcept {
    // Up to the ring's end, the rest from its start: 20 frames at 500 of 512 split into 12 and 8.
    const uint32_t first = mask_ + 1 - at < frames ? mask_ + 1 - at : frames;
    std::memcpy(ring_ + at, in, first * sizeof(float));
    std::memcpy(ring_, in + first, (frames - first) * sizeof(float));
}

void DelayLine::copyOut(float* out, uint32_t at, uint32_t frames) const noexcept {
    const uint32_t first = mask_ + 1 - at < frames ? mask_ + 1 - at : frames;
    std::memcpy(out, ring_ + at, first * sizeof(float));
    std::memcpy(out + first, ring_, (frames - first) * sizeof(float));
}

void DelayLine::pass(const float* in, float* out, uint32_t frames, uint32_t delay) noexcept {
    if (ring_ == nullptr || frames == 0) return;
    // Stored before out is written, since out may be in.
    copyIn(in, writeAt_, frames);
    // Unsigned wrap and mask agree: 10 - 100 gives 422 of 512.
    copyOut(out, (writeAt_ - delay) & mask_, frames);
    writeAt_ = (writeAt_ + frames) & mask_;
}

void DelayLine::push(const float* in, uint32_t frames) noexcept {
    if (ring_ == nullptr || frames == 0) return;
    copyIn(in, writeAt_, frames);
    // Advances as pass does, so a later pass finds its delay intact.
    writeAt_ = (writeAt_ + frames) & mask_;
}

}  // namespace vorlix_effect
