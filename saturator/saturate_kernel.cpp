#include "saturate_kernel.h"

#include <cmath>

namespace vorlix {

SaturateConstants saturateConstants(float threshold) {
    SaturateConstants c;
    c.threshold = threshold;
    c.inverse = static_cast<float>(1.0 / (4.0 * static_cast<double>(threshold)));
    c.limit = threshold + threshold;
    return c;
}

float saturateSample(float x, const SaturateConstants& c) {
    const float magnitude = std::fabs(x);
    if (magnitude > c.limit) {
        return std::signbit(x) ? -c.threshold : c.threshold;
    }
    if (x == 0.0f && std::isinf(c.inverse)) {
        return std::signbit(c.threshold) ? -x : x;
    }
    const double product = static_cast<double>(magnitude) * static_cast<double>(c.inverse);
    const double difference = 1.0 - product;
    return static_cast<float>(difference * static_cast<double>(x));
}

void saturateSpanReference(const float* signal, float* output, int32_t count,
                           float threshold) {
    const SaturateConstants c = saturateConstants(threshold);
    for (int32_t k = 0; k < count; ++k) {
        output[k] = saturateSample(signal[k], c);
    }
}

void saturateSpan(const float* signal, float* output, int32_t count,
                  float threshold) {
    saturateSpanReference(signal, output, count, threshold);
}

}  // namespace vorlix
