// Samples compared as the kernel promises them: bit for bit, except that any
// NaN matches any NaN. A test that fills an output with a sentinel before a
// call also needs to know the call wrote there: a NaN sentinel left in place
// would otherwise pass for an expected NaN.
#pragma once

#include <cstdint>
#include <cstring>

namespace sample_bits {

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

// Equal bits, or both not a number.
inline bool sameSample(float expected, float actual) {
    return bitsOf(expected) == bitsOf(actual) || (expected != expected && actual != actual);
}

// sameSample, where `actual` still holding the `unwritten` sentinel counts
// as a miss unless those are exactly the expected bits.
inline bool sameWrittenSample(float expected, float actual, float unwritten) {
    if (bitsOf(expected) == bitsOf(actual)) return true;
    return bitsOf(actual) != bitsOf(unwritten) && sameSample(expected, actual);
}

}  // namespace sample_bits
