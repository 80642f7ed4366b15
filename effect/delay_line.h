// The dry signal of one channel, held back by the chain's latency so that it
// lines up with the processed one: a ring of copied samples, bit for bit.
#pragma once

#include <cstdint>

namespace vorlix_effect {

class DelayLine {
public:
    DelayLine() = default;
    ~DelayLine() { release(); }
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // Not real-time: room for delays up to `maxDelay` with `maxFrames` at a
    // time, cleared. false (and nothing held) when the allocation fails.
    bool prepare(uint32_t maxDelay, uint32_t maxFrames) noexcept;
    void release() noexcept;

    // Real-time: silence as far back as it reaches.
    void clear() noexcept;

    // Real-time: takes in[0..frames) (frames <= maxFrames) and gives
    // out[0..frames), the input of `delay` frames before (delay <= maxDelay).
    // `out` may equal `in`.
    void pass(const float* in, float* out, uint32_t frames, uint32_t delay) noexcept;
    // Real-time: takes in[0..frames) as pass() does, for a while when the
    // delayed signal is not wanted.
    void push(const float* in, uint32_t frames) noexcept;

private:
    void copyIn(const float* in, uint32_t at, uint32_t frames) noexcept;
    void copyOut(float* out, uint32_t at, uint32_t frames) const noexcept;

    float* ring_ = nullptr;
    uint32_t mask_ = 0;  // the ring's size, a power of two, less one
    uint32_t writeAt_ = 0;
};

}  // namespace vorlix_effect
