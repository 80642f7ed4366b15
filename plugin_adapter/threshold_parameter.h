// The threshold as every plug-in format offers it: "Threshold", from 0.01 to
// 10 with 0.5 by default.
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

}  // namespace vorlix_adapter
