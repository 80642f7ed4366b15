// The moves of the chain's settings, frame by frame at the host's rate. Each
// one steps once per frame, so the samples do not depend on how a host cuts
// its blocks, and each is plain float and double arithmetic, so they do not
// depend on the build either.
#pragma once

#include <cstdint>

#include "decibels.h"

namespace vorlix_effect {

// A gain set in decibels that moves to each new setting along a straight
// line in decibels (a geometric ramp of the gain: equal ratio from frame to
// frame) over `length` frames, from wherever it stands when the setting
// changes. The last frame of a move is the setting's gain exactly.
class DecibelRamp {
public:
    void setLength(uint32_t frames) noexcept { length_ = frames < 1 ? 1 : frames; }

    // A new setting, reached `length` frames from now.
    void moveTo(double decibels) noexcept;
    // At the setting from now on, no move.
    void settle() noexcept;

    bool moving() const noexcept { return framesLeft_ > 0; }
    // Steady at 0 dB: a gain of exactly 1, which the chain leaves out.
    bool atUnity() const noexcept { return !moving() && target_ == 0.0; }
    float steadyGain() const noexcept { return targetGain_; }

    // The gains of the next `frames` frames.
    void fill(float* gains, uint32_t frames) noexcept;

private:
    double currentDecibels() const noexcept;

    uint32_t length_ = 1;
    double target_ = 0.0;         // the setting, dB
    float targetGain_ = 1.0f;     // its gain
    double start_ = 0.0;          // where the move began, dB
    double stepDecibels_ = 0.0;   // per frame
    double gain_ = 1.0;           // the gain of the last frame given
    double ratio_ = 1.0;          // from one frame's gain to the next
    uint32_t framesLeft_ = 0;
};

// A value that moves to each new setting along a straight line over `length`
// frames, from wherever it stands when the setting changes. The last frame
// of a move is the setting exactly.
class LinearRamp {
public:
    void setLength(uint32_t frames) noexcept { length_ = frames < 1 ? 1 : frames; }

    void moveTo(float value) noexcept;
    void settle() noexcept;

    bool moving() const noexcept { return framesLeft_ > 0; }
    float steadyValue() const noexcept { return target_; }

    void fill(float* values, uint32_t frames) noexcept;

private:
    uint32_t length_ = 1;
    float target_ = 0.0f;
    double value_ = 0.0;  // the value of the last frame given
    double step_ = 0.0;
    uint32_t framesLeft_ = 0;
};

// A crossfade position between 0 and 1 that walks at a constant speed,
// `length` frames from end to end, toward the end it is sent to; sent back
// halfway, it turns where it stands. Position k of `length` is k / length.
class Crossfade {
public:
    void setLength(uint32_t frames) noexcept;

    void head(bool towardOne) noexcept { towardOne_ = towardOne; }
    bool headingToOne() const noexcept { return towardOne_; }
    void settle() noexcept { position_ = towardOne_ ? length_ : 0; }

    bool moving() const noexcept { return position_ != (towardOne_ ? length_ : 0); }
    bool atZero() const noexcept { return position_ == 0; }
    bool atOne() const noexcept { return position_ == length_; }
    // Frames until it reaches its end, 0 when there.
    uint32_t framesToEnd() const noexcept { return towardOne_ ? length_ - position_ : position_; }

    void fill(float* values, uint32_t frames) noexcept;

private:
    uint32_t length_ = 1;
    uint32_t position_ = 0;
    bool towardOne_ = false;
};

}  // namespace vorlix_effect
