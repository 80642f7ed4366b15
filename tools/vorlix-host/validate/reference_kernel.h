// The saturator's output sample as the interface defines it, written out
// here independently of any library: the threshold's constants in float, the
// parabola's steps in double, one rounding at the end.
#pragma once

#include <cmath>

namespace vorlix_tool {

struct ReferenceSample {
    float value;
    bool anyValueAccepted;  // 0 x infinity: the outcome is the module's choice
};

inline ReferenceSample referenceSample(float x, float threshold) {
    const auto inverse = static_cast<float>(1.0 / (4.0 * static_cast<double>(threshold)));
    const float limit = threshold + threshold;
    if (std::fabs(x) > limit) return {std::signbit(x) ? -threshold : threshold, false};
    if (x == 0.0f && std::isinf(inverse)) return {NAN, true};
    const double product = static_cast<double>(std::fabs(x)) * static_cast<double>(inverse);
    return {static_cast<float>((1.0 - product) * static_cast<double>(x)), false};
}

}  // namespace vorlix_tool
