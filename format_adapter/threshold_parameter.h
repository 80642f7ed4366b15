// The threshold as every plug-in format offers it: "Threshold", from 0.01 to
// 10 with 0.5 by default, on a logarithmic scale for formats whose hosts see
// a position 0..1 (VST3's normalized values).
// The values come from format_adapter/CMakeLists.txt, which also writes them
// into the LV2 bundle's .ttl files.
#pragma once

#include <cmath>

namespace vorlix_adapter {

constexpr const char* kThresholdName = "Threshold";
constexpr float kThresholdMinimum = VORLIX_THRESHOLD_MIN;
constexpr float kThresholdDefault = VORLIX_THRESHOLD_DEFAULT;
constexpr float kThresholdMaximum = VORLIX_THRESHOLD_MAX;

// The threshold the module is given for a value a host sent: held to the
// range, and the default for a NaN. The module itself would take any float;
// the range is what the plug-ins promise.
inline float usableThreshold(double value) {
    if (std::isnan(value)) return kThresholdDefault;
    if (value < static_cast<double>(kThresholdMinimum)) return kThresholdMinimum;
    if (value > static_cast<double>(kThresholdMaximum)) return kThresholdMaximum;
    return static_cast<float>(value);
}

// The logarithmic scale: threshold = minimum * (maximum / minimum)^position,
// so equal steps of the position are equal ratios of the threshold, rounded
// to five significant digits. The rounding is what lets a host that keeps
// positions in single precision (Ardour 7 does) land on the threshold it
// shows: a float position is off by up to 2e-7 of the threshold, a fifth
// digit step is at least 1e-5 of it. So every threshold of five digits or
// fewer (0.25, 0.7071, 3) survives a trip through a position, in double or
// in float, exactly. The ends are exact (0 gives the minimum, 1 the
// maximum); a position outside 0..1 is held to it, a NaN is the default's
// position.
inline double thresholdAtPosition(double position) {
    const double low = static_cast<double>(kThresholdMinimum);
    const double high = static_cast<double>(kThresholdMaximum);
    if (std::isnan(position)) return static_cast<double>(kThresholdDefault);
    if (!(position > 0.0)) return low;
    if (position >= 1.0) return high;
    const double exact = low * std::pow(high / low, position);
    // exact lies in [0.01, 10): its first digit's power of ten is 10^-2..10^0.
    // Scaled by a power of ten that is an exact double, the rounding divides
    // back into the nearest double of the decimal.
    const double scales[] = {1e6, 1e5, 1e4};
    int decade = static_cast<int>(std::floor(std::log10(exact))) + 2;
    decade = decade < 0 ? 0 : decade > 2 ? 2 : decade;
    return std::round(exact * scales[decade]) / scales[decade];
}

inline double positionOfThreshold(double threshold) {
    const double low = static_cast<double>(kThresholdMinimum);
    const double high = static_cast<double>(kThresholdMaximum);
    const double held = static_cast<double>(usableThreshold(threshold));
    if (held <= low) return 0.0;
    if (held >= high) return 1.0;
    return std::log(held / low) / std::log(high / low);
}

}  // namespace vorlix_adapter
