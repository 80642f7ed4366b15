// The saturator's output written out literally, as the host expects it, so
// that hardening checks compare against a definition of their own rather
// than against the library's code.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace hardening {

// One output sample for input `x` at threshold `t`: held at +-t beyond
// |x| = 2t (the sign from x's sign bit), the parabola (1 - |x| / (4t)) * x
// in double inside, and, where 1/(4t) overflowed to infinity, an input of
// +-0 gives itself, negated when t is -0.
inline float literalSaturate(float x, float t) {
    const float inverse = static_cast<float>(1.0 / (4.0 * static_cast<double>(t)));
    const float limit = t + t;
    if (std::fabs(x) > limit) return std::signbit(x) ? -t : t;
    if (x == 0.0f && std::isinf(inverse)) return std::signbit(t) ? -x : x;
    const double product = static_cast<double>(std::fabs(x)) * static_cast<double>(inverse);
    return static_cast<float>((1.0 - product) * static_cast<double>(x));
}

// Same bits, or both not a number.
inline bool sameSample(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    uint32_t ua = 0;
    uint32_t ub = 0;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ua == ub;
}

}  // namespace hardening
