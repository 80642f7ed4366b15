// The plug-ins' saved state: the threshold, in 12 bytes that any format
// stores as it likes. "VXTH", a version word (1), the threshold as an IEEE
// float, all little-endian, so a state moves between machines and formats.
// A state that is not exactly this is refused; a threshold outside the
// range is held to it; a NaN is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "threshold_parameter.h"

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

// A format's stream moves the state in steps of its own choosing.
// `read(to, room)` puts up to `room` bytes at `to` and answers how many: 0
// at the stream's end, less than 0 for a failure. `write(from, size)` takes
// up to `size` bytes and answers how many, 0 or less for a failure. A step
// the stream claims past what was asked counts as what was asked, so that
// no count indexes past the buffer (a 32-bit build needs that of 64-bit
// counts).
inline size_t heldStep(int64_t step, size_t room) {
    return static_cast<uint64_t>(step) < room ? static_cast<size_t>(step) : room;
}

// The state a stream holds, read to its end; wrongSize for a stream that
// fails.
template <class Read>
ReadThreshold readThresholdStateFrom(Read&& read) {
    uint8_t bytes[kStateSize + 1];  // one byte more than a state holds, so a longer one shows
    size_t got = 0;
    while (got < sizeof bytes) {
        const int64_t step = read(bytes + got, sizeof bytes - got);
        if (step < 0) return {StateVerdict::wrongSize, kThresholdDefault};
        if (step == 0) break;
        got += heldStep(step, sizeof bytes - got);
    }
    return readThresholdState(bytes, got);
}

// Writes the state of `threshold` whole; false if the stream fails first.
template <class Write>
bool writeThresholdStateTo(float threshold, Write&& write) {
    uint8_t bytes[kStateSize];
    writeThresholdState(threshold, bytes);
    size_t written = 0;
    while (written < sizeof bytes) {
        const int64_t step = write(bytes + written, sizeof bytes - written);
        if (step <= 0) return false;
        written += heldStep(step, sizeof bytes - written);
    }
    return true;
}

}  // namespace vorlix_adapter
