/*
 * Yields one output level per frame from a four-phase cycle. A request for another factor turns
 * the level downward; at zero the caller makes the change, and the level then passes through an
 * optional silence and a fade up to steady. The caller has to stop its run where the change falls
 * due.
 */
#include "quality_switch.h"

namespace vorlix_effect {

void QualitySwitch::start(uint32_t fadeFrames, int factor) noexcept {
    factor_ = factor;
    wanted_ = factor;
    phase_ = Phase::Steady;
    silentLeft_ = 0;
    // Set before the length, because setLength() settles the fade at the end it is heading for,
    // here full level.
    fade_.head(true);
    fade_.setLength(fadeFrames);
}

void QualitySwitch::want(int factor) noexcept {
    wanted_ = factor;
    if (factor != factor_) {
        // From wherever the level stands: down, then the change.
        phase_ = Phase::FadingOut;
        fade_.head(false);
    } else if (phase_ == Phase::FadingOut) {
        // Wanted back before the change: this factor's filters never
        // stopped, so the level just comes back up.
        phase_ = Phase::FadingIn;
        fade_.head(true);
    }
}

void QualitySwitch::change(uint32_t silentFrames) noexcept {
    factor_ = wanted_;
    silentLeft_ = silentFrames;
    phase_ = silentFrames > 0 ? Phase::Silent : Phase::FadingIn;
    fade_.head(true);
}

uint32_t QualitySwitch::framesBeforeChange() const noexcept {
    return phase_ == Phase::FadingOut ? fade_.framesToEnd() : UINT32_MAX;
}

void QualitySwitch::fill(float* levels, uint32_t frames) noexcept {
    for (uint32_t i = 0; i < frames; ++i) {
        switch (phase_) {
            case Phase::Steady:
                levels[i] = 1.0f;
                break;
            case Phase::FadingOut:
                fade_.fill(&levels[i], 1);
                break;
            case Phase::Silent:
                levels[i] = 0.0f;
                // The count is at least 1 here, since change() enters this phase only with a
                // nonzero length, so the decrement cannot wrap.
                if (--silentLeft_ == 0) phase_ = Phase::FadingIn;
                break;
            case Phase::FadingIn:
                fade_.fill(&levels[i], 1);
                if (fade_.atOne()) phase_ = Phase::Steady;
                break;
        }
    }
}

}  // namespace vorlix_effect
