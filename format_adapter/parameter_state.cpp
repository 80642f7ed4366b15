/*
 * Turns parameter values into a compact byte record and back. The record is a four-byte tag, a
 * version word, then one 32-bit float per parameter in id order. Reading checks the header and
 * size before the values, and a refusal at any point hands back a fresh set of values, not those
 * read so far.
 */
#include "parameter_state.h"

#include <cmath>
#include <cstring>

namespace vorlix_adapter {

namespace {

constexpr uint8_t kTag[4] = {'V', 'X', 'T', 'H'};

// Shifts put the low byte first whatever the machine's own order: version 1 is stored as 1, 0, 0,
// 0.
void putWord(uint32_t word, uint8_t* at) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(word >> (8 * k));
}

uint32_t getWord(const uint8_t* at) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) word |= static_cast<uint32_t>(at[k]) << (8 * k);
    return word;
}

void putFloat(float value, uint8_t* at) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putWord(bits, at);
}

float getFloat(const uint8_t* at) {
    const uint32_t bits = getWord(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putHeader(uint32_t version, uint8_t* at) {
    std::memcpy(at, kTag, sizeof kTag);
    putWord(version, at + 4);
}

ReadState refused(StateVerdict verdict, uint32_t version) { return {verdict, ParameterValues{}, version}; }

}  // namespace

void writeState(const ParameterValues& values, uint8_t (&bytes)[kStateSize]) {
    putHeader(kStateVersion, bytes);
    for (uint32_t id = 0; id < kParameterCount; ++id) putFloat(values.get(id), bytes + 8 + 4 * id);
}

void writeVersion1State(float threshold, uint8_t (&bytes)[kVersion1StateSize]) {
    putHeader(1, bytes);
    putFloat(threshold, bytes + 8);
}

ReadState readState(const uint8_t* bytes, size_t size) {
    // Tag and version take eight bytes, so a shorter input is turned away before either is read.
    if (bytes == nullptr || size < 8) return refused(StateVerdict::wrongSize, 0);
    if (std::memcmp(bytes, kTag, sizeof kTag) != 0) return refused(StateVerdict::wrongTag, 0);
    const uint32_t version = getWord(bytes + 4);
    if (version != 1 && version != kStateVersion) return refused(StateVerdict::wrongVersion, version);
    const uint32_t count = version == 1 ? 1 : kParameterCount;
    // The size must match exactly, which also keeps the loop below inside the buffer: one value
    // makes 12 bytes.
    if (size != 8 + 4 * size_t{count}) return refused(StateVerdict::wrongSize, version);
    ReadState state{StateVerdict::accepted, ParameterValues{}, version};
    for (uint32_t id = 0; id < count; ++id) {
        const float value = getFloat(bytes + 8 + 4 * id);
        // Tested first because NaN differs from everything, itself included, so the comparison
        // below could never find it in range.
        if (std::isnan(value)) return refused(StateVerdict::notANumber, version);
        const float held = heldToRange(id, static_cast<double>(value));
        if (held != value) {
            // A stepped value is one of its steps or no state of ours.
            if (parameter(id).steps > 0) return refused(StateVerdict::notAStep, version);
            // Stays set even if later values are in range, though a later NaN or off-step value
            // still refuses the whole state.
            state.verdict = StateVerdict::clamped;
        }
        state.values.set(id, static_cast<double>(held));
    }
    return state;
}

}  // namespace vorlix_adapter
