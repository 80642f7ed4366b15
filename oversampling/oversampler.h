// Up- and downsampling by 1, 2, 4 or 8 around a shaper that runs at the high
// rate: a cascade of polyphase halfband stages, each doubling or halving the
// rate. The filters and their design are in halfband_taps.h; the samples
// each stage computes, and the order of their operations, in
// halfband_definition.h. Every body (scalar, SSE2, AVX2) gives the same bits
// on every build.
#pragma once

#include <cstdint>

namespace vorlix_oversampling {

// The oversampling factors offered: 1 (none: a copy, no latency), 2, 4, 8.
constexpr int kMaxFactor = 8;

class Oversampler {
public:
    Oversampler() = default;            // unprepared: up/down do nothing
    ~Oversampler();                      // frees what prepare took
    Oversampler(const Oversampler&) = delete;
    Oversampler& operator=(const Oversampler&) = delete;

    // Not real-time (allocates, with new(std::nothrow)): makes it ready for calls of up to maxFrames base-rate
    // frames at `factor` (1, 2, 4 or 8), state cleared. false (and nothing held) for another factor, 0 frames
    // or a failed allocation. May be called again.
    bool prepare(int factor, uint32_t maxFrames) noexcept;
    int factor() const noexcept;
    uint32_t maxFrames() const noexcept;

    // The delay, in whole samples at the base rate, from a base-rate input through up() and down() to the
    // base-rate output (a low sine's phase delay equals it exactly). 0 for factor 1. A constant of the design.
    uint32_t latency() const noexcept;
    static uint32_t latencyOf(int factor) noexcept;

    // Real-time: clears every filter's state, as if just prepared.
    void reset() noexcept;

    // Real-time: frames (<= maxFrames) base-rate samples from `in` to frames * factor samples at `high`.
    // `in` and `high` must not overlap.
    void up(const float* in, float* high, uint32_t frames) noexcept;
    // Real-time: frames * factor samples from `high` to frames base-rate samples at `out` (`out` may be `in` of
    // up(), must not overlap `high`). No subnormal output (flushed to zero), and no subnormal left in the state.
    //
    // At factor 1 both are plain copies, the bits kept as they are (-0, NaN, infinities and subnormals
    // included), so that the shaper's own samples come out untouched.
    void down(const float* high, float* out, uint32_t frames) noexcept;

private:
    struct Cascade;
    void release() noexcept;

    Cascade* cascade_ = nullptr;  // the stages' state and buffers; none at factor 1
    int factor_ = 0;              // 0 while unprepared
    uint32_t maxFrames_ = 0;
};

}  // namespace vorlix_oversampling
