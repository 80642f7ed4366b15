/*
 * Turns a threshold into the fixed state bytes and back, both directions sharing the tag and word
 * helpers so they agree on the layout.
 */
#include "threshold_state.h"

#include <cmath>
#include <cstring>

#include "threshold_parameter.h"

namespace vorlix_adapter {

namespace {

constexpr uint8_t kTag[4] = {'V', 'X', 'T', 'H'};

void putWord(uint32_t word, uint8_t* at) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(word >> (8 * k));
}

uint32_t getWord(const uint8_t* at) {
    uint32_t word = 0;
    // Widened before the shift: a byte of 0x80 or more, promoted to int, would overflow at k = 3.
    for (int k = 0; k < 4; ++k) word |= static_cast<uint32_t>(at[k]) << (8 * k);
    return word;
}

}  // namespace

// Stores the bits unchecked, even a NaN; the reader does the judging.
void writeThresholdState(float threshold, uint8_t (&bytes)[kStateSize]) {
    std::memcpy(bytes, kTag, sizeof kTag);
    putWord(kStateVersion, bytes + 4);
    uint32_t bits = 0;
    std::memcpy(&bits, &threshold, sizeof bits);
    putWord(bits, bytes + 8);
}

ReadThreshold readThresholdState(const uint8_t* bytes, size_t size) {
    // Comes first because the later tests read up to byte 11.
    if (bytes == nullptr || size != kStateSize) return {StateVerdict::wrongSize, kThresholdDefault};
    if (std::memcmp(bytes, kTag, sizeof kTag) != 0) return {StateVerdict::wrongTag, kThresholdDefault};
    if (getWord(bytes + 4) != kStateVersion) return {StateVerdict::wrongVersion, kThresholdDefault};
    const uint32_t bits = getWord(bytes + 8);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    // Must precede usableThreshold, which turns a NaN into the default and would leave the verdict
    // clamped.
    if (std::isnan(value)) return {StateVerdict::notANumber, kThresholdDefault};
    const float held = usableThreshold(static_cast<double>(value));
    return {held == value ? StateVerdict::accepted : StateVerdict::clamped, held};
}

}  // namespace vorlix_adapter
