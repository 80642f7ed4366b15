// The kernels under test: the shipped one and each body this machine runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "saturate_kernel.h"

namespace vorlix::test {

struct KernelUnderTest {
    std::string name;
    void (*run)(const float* signal, float* output, int32_t count, float threshold);
};

std::vector<KernelUnderTest> kernelsUnderTest();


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
    if (expected != expected && actual != actual) return true;
    return bitsOf(expected) == bitsOf(actual);
}

}  // namespace vorlix::test
