// The plug-ins' saved state: the threshold, in 12 bytes that any format
// stores as it likes. "VXTH", a version word (1), the threshold as an IEEE
// float, all little-endian, so a state moves between machines and formats.
// A state that is not exactly this is refused; a threshold outside the
// range is held to it; a NaN is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix_adapter {

constexpr size_t kStateSize = 12;
constexpr uint32_t kStateVersion = 1;

void writeThresholdState(float threshold, uint8_t (&bytes)[kStateSize]);

enum class StateVerdict { accepted, clamped, wrongSize, wrongTag, wrongVersion, notANumber };

struct ReadThreshold {
    StateVerdict verdict;
    float threshold;  // usable when accepted or clamped, else the default
    bool usable() const { return verdict == StateVerdict::accepted || verdict == StateVerdict::clamped; }
};

ReadThreshold readThresholdState(const uint8_t* bytes, size_t size);

}  // namespace vorlix_adapter
