// Samples as bits, for the oversampler's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorlix_oversampling::test {

inline uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline float floatOf(uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

inline bool isSubnormal(float v) { return std::fpclassify(v) == FP_SUBNORMAL; }

// FNV-1a over the samples' bits, every NaN counted as the same one.
class Checksum {
public:
    void add(const float* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t bits = std::isnan(samples[i]) ? 0x7fc00000u : bitsOf(samples[i]);
            for (int byte = 0; byte < 4; ++byte) {
                hash_ = (hash_ ^ ((bits >> (8 * byte)) & 0xffu)) * 0x100000001b3ull;
            }
        }
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace vorlix_oversampling::test
