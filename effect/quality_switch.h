// The change of oversampling factor while running. The chain's output fades
// out, the new factor takes over with its filters cleared, the output stays
// silent until those filters hold only what came in after the change, and
// fades back in: no jump in the samples, and nothing of the cleared state or
// of the other factor's delay is ever heard.
#pragma once

#include <cstdint>

#include "ramps.h"

namespace vorlix_effect {

class QualitySwitch {
public:
    // Fades of `fadeFrames` each way, from a steady `factor`.
    void start(uint32_t fadeFrames, int factor) noexcept;

    int factor() const noexcept { return factor_; }
    int wantedFactor() const noexcept { return wanted_; }
    void want(int factor) noexcept;

    // Steady: the output at full level, nothing under way.
    bool steady() const noexcept { return phase_ == Phase::Steady; }
    // Faded out, the factor to change now, before the next frame.
    bool dueToChange() const noexcept { return phase_ == Phase::FadingOut && fade_.atZero(); }
    // Changes to the wanted factor and starts the silence after it, of
    // `silentFrames` (the new filters' span).
    void change(uint32_t silentFrames) noexcept;
    // Frames that may run before a change is due (a run must stop there).
    uint32_t framesBeforeChange() const noexcept;
    // Silent throughout the next `frames` frames.
    bool silentFor(uint32_t frames) const noexcept { return phase_ == Phase::Silent && silentLeft_ >= frames; }

    // The output levels of the next `frames` frames (at most
    // framesBeforeChange()).
    void fill(float* levels, uint32_t frames) noexcept;

private:
    enum class Phase { Steady, FadingOut, Silent, FadingIn };

    Phase phase_ = Phase::Steady;
    int factor_ = 1;
    int wanted_ = 1;
    Crossfade fade_;  // the output level
    uint32_t silentLeft_ = 0;
};

}  // namespace vorlix_effect
