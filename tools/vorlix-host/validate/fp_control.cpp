/*
 * Reads, writes and describes the floating-point control state, leaving out the status bits that
 * ordinary arithmetic changes. readFpControl takes a masked snapshot, writeFpControl merges one
 * into the live registers, and describeFpChange words the difference between two with the help of
 * the tables. On processors other than x86 each snapshot read is zero, so two reads compare equal.
 */
#include "fp_control.h"

#include <cstdio>
#include <iterator>

namespace vorlix_tool {

namespace {

constexpr uint32_t kMxcsrFlags = 0x003F;
// Bits 6, 7 and 13 to 15 stay out: a control word of 0x037F is kept as 0x033F.
constexpr uint16_t kX87Control = 0x1F3F;  // masks, precision, rounding, infinity

struct Bit {
    uint32_t mask;
    const char* name;
};

// Single-bit fields by name; the two-bit fields are shown by value.
const Bit kMxcsrBits[] = {{0x8000, "FZ"}, {0x0040, "DAZ"}, {0x1000, "PM"}, {0x0800, "UM"}, {0x0400, "OM"},
                          {0x0200, "ZM"}, {0x0100, "DM"},  {0x0080, "IM"}};
const Bit kX87Bits[] = {{0x1000, "IC"}, {0x0020, "PM"}, {0x0010, "UM"}, {0x0008, "OM"},
                        {0x0004, "ZM"}, {0x0002, "DM"}, {0x0001, "IM"}};
const char* const kRounding[] = {"nearest", "down", "up", "toward zero"};
const char* const kPrecision[] = {"24-bit", "reserved", "53-bit", "64-bit"};

// XOR leaves the bits that differ, and `after` gives the direction. An `out` that already holds
// text gets a comma first, so one string can pass through several describe calls.
void describeBits(std::string& out, const Bit* bits, size_t count, uint32_t before, uint32_t after) {
    for (size_t k = 0; k < count; ++k) {
        if (((before ^ after) & bits[k].mask) == 0) continue;
        out += out.empty() ? "" : ", ";
        out += std::string(bits[k].name) + ((after & bits[k].mask) != 0 ? " set" : " cleared");
    }
}

// The values index the table directly, so the caller must reduce them to 0 to 3 first.
void describeField(std::string& out, const char* name, const char* const* values, uint32_t before, uint32_t after) {
    if (before == after) return;
    out += out.empty() ? "" : ", ";
    out += std::string(name) + " " + values[before] + " -> " + values[after];
}

std::string describeRegister(const char* name, unsigned width, uint32_t before, uint32_t after, const std::string& bits) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%0*X -> 0x%0*X", name, width, before, width, after);
    return bits.empty() ? std::string(text) : std::string(text) + " (" + bits + ")";
}

}  // namespace

#if defined(__i386__) || defined(__x86_64__)

FpControl readFpControl() {
    FpControl control;
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(x87));
    control.mxcsr = mxcsr & ~kMxcsrFlags;
    control.x87 = static_cast<uint16_t>(x87 & kX87Control);
    return control;
}

void writeFpControl(const FpControl& control) {
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(x87));
    // A plain OR is enough because a snapshot from readFpControl has zeros in the flag positions.
    // LDMXCSR faults on reserved bits, so other values must not bring any in.
    mxcsr = (mxcsr & kMxcsrFlags) | control.mxcsr;
    x87 = static_cast<uint16_t>((x87 & ~kX87Control) | control.x87);
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
    asm volatile("fldcw %0" : : "m"(x87));
}

#else

FpControl readFpControl() { return FpControl{}; }
void writeFpControl(const FpControl&) {}

#endif

std::string describeFpChange(const FpControl& before, const FpControl& after) {
    std::string out;
    if (before.mxcsr != after.mxcsr) {
        std::string bits;
        describeBits(bits, kMxcsrBits, std::size(kMxcsrBits), before.mxcsr, after.mxcsr);
        // From 0x1F80 to 0x3F80 the index in bits 13 and 14 goes from 0 to 1: "rounding nearest ->
        // down".
        describeField(bits, "rounding", kRounding, (before.mxcsr >> 13) & 3, (after.mxcsr >> 13) & 3);
        out = describeRegister("MXCSR", 4, before.mxcsr, after.mxcsr, bits);
    }
    if (before.x87 != after.x87) {
        std::string bits;
        describeBits(bits, kX87Bits, std::size(kX87Bits), before.x87, after.x87);
        // From 0x033F to 0x023F the index goes from 3 to 2: "precision 64-bit -> 53-bit".
        describeField(bits, "precision", kPrecision, (before.x87 >> 8) & 3, (after.x87 >> 8) & 3);
        describeField(bits, "rounding", kRounding, (before.x87 >> 10) & 3, (after.x87 >> 10) & 3);
        out += (out.empty() ? "" : " and ") + describeRegister("x87 control word", 4, before.x87, after.x87, bits);
    }
    return out;
}

}  // namespace vorlix_tool
