// The plug-ins' saved state, which any format stores as it likes: "VXTH", a
// version word, then the values, each an IEEE float, all little-endian, so
// that a state moves between machines and formats.
//
//   version 2 (32 bytes): the six parameters in the order of their ids
//   version 1 (12 bytes, 1.1.0's): the threshold alone
//
// A version 1 state loads as Exact with every other parameter at its
// default, the sound it had. A state that is neither is refused, and so is
// a NaN anywhere or a Quality or Bypass that is not one of its steps; a
// continuous value outside its range is held to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parameters.h"

namespace vorlix_adapter {

constexpr uint32_t kStateVersion = 2;
constexpr size_t kStateSize = 8 + 4 * kParameterCount;
constexpr size_t kVersion1StateSize = 12;

// The state of `values`, version 2.
void writeState(const ParameterValues& values, uint8_t (&bytes)[kStateSize]);
// 1.1.0's state of `threshold` (version 1), for a format that saves the
// threshold alone.
void writeVersion1State(float threshold, uint8_t (&bytes)[kVersion1StateSize]);

enum class StateVerdict { accepted, clamped, wrongSize, wrongTag, wrongVersion, notANumber, notAStep };

struct ReadState {
    StateVerdict verdict;
    ParameterValues values;  // usable when accepted or clamped, else the defaults
    uint32_t version;        // the state's version word, 0 when there was none to read
    bool usable() const { return verdict == StateVerdict::accepted || verdict == StateVerdict::clamped; }
};

ReadState readState(const uint8_t* bytes, size_t size);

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
ReadState readStateFrom(Read&& read) {
    uint8_t bytes[kStateSize + 1];  // one byte more than a state holds, so a longer one shows
    size_t got = 0;
    while (got < sizeof bytes) {
        const int64_t step = read(bytes + got, sizeof bytes - got);
        if (step < 0) return {StateVerdict::wrongSize, ParameterValues{}, 0};
        if (step == 0) break;
        got += heldStep(step, sizeof bytes - got);
    }
    return readState(bytes, got);
}

// Writes `size` bytes whole; false if the stream fails first.
template <class Write>
bool writeBytesTo(uint8_t* bytes, size_t size, Write&& write) {
    size_t written = 0;
    while (written < size) {
        const int64_t step = write(bytes + written, size - written);
        if (step <= 0) return false;
        written += heldStep(step, size - written);
    }
    return true;
}

// Writes the state of `values` whole; false if the stream fails first.
template <class Write>
bool writeStateTo(const ParameterValues& values, Write&& write) {
    uint8_t bytes[kStateSize];
    writeState(values, bytes);
    return writeBytesTo(bytes, sizeof bytes, write);
}

// Writes 1.1.0's state of `threshold` whole; false if the stream fails first.
template <class Write>
bool writeVersion1StateTo(float threshold, Write&& write) {
    uint8_t bytes[kVersion1StateSize];
    writeVersion1State(threshold, bytes);
    return writeBytesTo(bytes, sizeof bytes, write);
}

}  // namespace vorlix_adapter
