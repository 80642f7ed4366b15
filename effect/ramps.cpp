/*
 * Produces the frame-by-frame values of settings on the move. Both ramps work alike: a move stores
 * its target, a per-frame change and a count of frames left, and filling spends that count. The
 * crossfade keeps just a whole-number position and a direction, so turning back needs no new step.
 */
#include "ramps.h"

namespace vorlix_effect {

// ---------------------------------------------------------- DecibelRamp --
double DecibelRamp::currentDecibels() const noexcept {
    if (framesLeft_ == 0) return target_;
    return start_ + stepDecibels_ * static_cast<double>(length_ - framesLeft_);
}

void DecibelRamp::moveTo(double decibels) noexcept {
    if (decibels == target_) return;
    // Read before target_ is overwritten, since a ramp at rest reports target_ as its present
    // level.
    const double from = currentDecibels();
    const double span = decibels - from;
    target_ = decibels;
    targetGain_ = static_cast<float>(gainOfDecibels(decibels));
    start_ = from;
    stepDecibels_ = span / static_cast<double>(length_);
    // Anchored afresh at each move, so that frame-to-frame rounding never
    // gathers across moves.
    gain_ = gainOfDecibels(from);
    ratio_ = exactExp2(span * kLog2TenOver20 / static_cast<double>(length_));
    framesLeft_ = length_;
}

void DecibelRamp::settle() noexcept {
    framesLeft_ = 0;
    gain_ = targetGain_;
}

void DecibelRamp::fill(float* gains, uint32_t frames) noexcept {
    for (uint32_t i = 0; i < frames; ++i) {
        if (framesLeft_ > 1) {
            --framesLeft_;
            gain_ *= ratio_;
            gains[i] = static_cast<float>(gain_);
        } else {
            // The last frame takes the stored target gain instead of one more multiplication,
            // which drops the rounding gathered in gain_.
            if (framesLeft_ == 1) settle();
            gains[i] = targetGain_;
        }
    }
}

// ----------------------------------------------------------- LinearRamp --
void LinearRamp::moveTo(float value) noexcept {
    if (value == target_) return;
    target_ = value;
    // Starts from the last value given, so an interrupted move does not jump: at 0.5, a new target
    // of 0 over 4 frames steps by -0.125.
    step_ = (static_cast<double>(value) - value_) / static_cast<double>(length_);
    framesLeft_ = length_;
}

void LinearRamp::settle() noexcept {
    framesLeft_ = 0;
    value_ = target_;
}

void LinearRamp::fill(float* values, uint32_t frames) noexcept {
    for (uint32_t i = 0; i < frames; ++i) {
        if (framesLeft_ > 1) {
            --framesLeft_;
            value_ += step_;
            values[i] = static_cast<float>(value_);
        } else {
            if (framesLeft_ == 1) settle();
            values[i] = target_;
        }
    }
}

// ------------------------------------------------------------ Crossfade --
void Crossfade::setLength(uint32_t frames) noexcept {
    length_ = frames < 1 ? 1 : frames;
    // Puts the position back on an end of the new length; an old position beyond it would give
    // values above 1.
    settle();
}

void Crossfade::fill(float* values, uint32_t frames) noexcept {
    const auto length = static_cast<float>(length_);
    for (uint32_t i = 0; i < frames; ++i) {
        // Steps before writing: from 0 with a length of 4, the frames read 0.25, 0.5, 0.75, 1 and
        // then stay at 1.
        if (towardOne_ && position_ < length_) ++position_;
        if (!towardOne_ && position_ > 0) --position_;
        values[i] = static_cast<float>(position_) / length;
    }
}

}  // namespace vorlix_effect
