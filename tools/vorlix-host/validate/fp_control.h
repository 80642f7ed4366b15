// The floating-point control state a library must hand back as it found
// it: the SSE control register (MXCSR) and the x87 control word. Only the
// control bits count; the sticky exception flags may change with any
// arithmetic.
#pragma once

#include <cstdint>
#include <string>

namespace vorlix_tool {

struct FpControl {
    uint32_t mxcsr = 0;  // without the exception flags (bits 0-5)
    uint16_t x87 = 0;    // without the reserved bits

    bool operator==(const FpControl& o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
    bool operator!=(const FpControl& o) const { return !(*this == o); }
};

// Both are zero where the processor has neither.
FpControl readFpControl();
// Sets the control bits; the exception flags keep their current values.
void writeFpControl(const FpControl& control);

// What changed, naming the bits: "MXCSR 0x1F80 -> 0x9FC0 (FZ set, DAZ set)".
std::string describeFpChange(const FpControl& before, const FpControl& after);

// MXCSR bits a library might set and leave behind.
constexpr uint32_t kMxcsrFlushToZero = 0x8000;
constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;
// The low bit of the x87 precision field: toggling it swaps 64- and 53-bit.
constexpr uint16_t kX87PrecisionLow = 0x0100;

}  // namespace vorlix_tool
