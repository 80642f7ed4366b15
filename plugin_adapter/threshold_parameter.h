// The threshold as every plug-in format offers it: "Threshold", from 0.01 to
// 10 with 0.5 by default, on a logarithmic scale where the format has one.
// The values come from plugin_adapter/CMakeLists.txt, which also writes them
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

// The logarithmic scale, for formats whose hosts see a position 0..1: equal
// steps of the position are equal ratios of the threshold. Positions outside
// 0..1 are held to it.
inline double thresholdAtPosition(double position) {
    if (!(position > 0.0)) return static_cast<double>(kThresholdMinimum);
    if (position >= 1.0) return static_cast<double>(kThresholdMaximum);
    const double low = static_cast<double>(kThresholdMinimum);
    return low * std::pow(static_cast<double>(kThresholdMaximum) / low, position);
}

inline double positionOfThreshold(double threshold) {
    const double clamped = static_cast<double>(usableThreshold(threshold));
    const double low = static_cast<double>(kThresholdMinimum);
    return std::log(clamped / low) / std::log(static_cast<double>(kThresholdMaximum) / low);
}

}  // namespace vorlix_adapter
