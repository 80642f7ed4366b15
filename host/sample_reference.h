// Samples as a host compares them, and the saturator's output sample written
// out here, independently of the library: the validator and the tests check
// the library against this, never against the library's own code.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorlix_host {

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Equal bits, or both not a number: the kernel promises bits, except for
// which NaN.
inline bool sameSample(float expected, float actual) {
    return bitsOf(expected) == bitsOf(actual) || (expected != expected && actual != actual);
}

// sameSample, where `actual` still holding the `unwritten` sentinel a test
// wrote before the call counts as a miss unless those are exactly the
// expected bits: a NaN sentinel left in place would otherwise pass for an
// expected NaN.
inline bool sameWrittenSample(float expected, float actual, float unwritten) {
    if (bitsOf(expected) == bitsOf(actual)) return true;
    return bitsOf(actual) != bitsOf(unwritten) && sameSample(expected, actual);
}

struct ReferenceSample {
    float value;
    // An input of +-0 where 1/(4T) overflowed to infinity: 0 x infinity, for
    // which the interface leaves the outcome to the module. `value` is what
    // this library gives there (the input itself, negated when T is -0); a
    // validator of any library accepts any value.
    bool anyValueAccepted;
};

// One output sample for input x at threshold t: held at +-t beyond |x| = 2t
// (the sign from x's sign bit), else the parabola (1 - |x| / (4t)) * x with
// the inverse in float and the steps in double, rounded once.
inline ReferenceSample referenceSample(float x, float t) {
    const auto inverse = static_cast<float>(1.0 / (4.0 * static_cast<double>(t)));
    const float limit = t + t;
    if (std::fabs(x) > limit) return {std::signbit(x) ? -t : t, false};
    if (x == 0.0f && std::isinf(inverse)) return {std::signbit(t) ? -x : x, true};
    const double product = static_cast<double>(std::fabs(x)) * static_cast<double>(inverse);
    return {static_cast<float>((1.0 - product) * static_cast<double>(x)), false};
}

// This library's sample for x at t.
inline float literalSaturate(float x, float t) { return referenceSample(x, t).value; }

}  // namespace vorlix_host
