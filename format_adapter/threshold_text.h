// The threshold as text, for the hosts that show it and let a user type it:
// "%.4g" of the value held to the range ("0.25", "0.01", "10"), and numbers
// read as strtod reads them in the C locale. Written out here rather than
// taken from the C library, so that every format and every platform gives
// the same texts, and a Windows plug-in, which links no C runtime beyond
// msvcrt (whose printf and strtod differ, and whose replacements in mingw's
// library take locks), needs nothing for them.
#pragma once

#include <cstddef>

namespace vorlix_adapter {

// Writes usableThreshold(value) with four significant digits, as "%.4g"
// does, and a terminating zero. False, with `text` an empty string where it
// has room for one, when the text would not fit into `size` bytes.
bool writeThresholdText(double value, char* text, size_t size) noexcept;

// Reads a number: optional white space, a sign, then decimal digits with at most
// one point and an optional exponent ("2", "-0.5", ".25", "1e-2"), or "inf"
// or "infinity" in any case; spaces may follow, nothing else. NaN and hex
// floats are refused. The value is the text's decimal number rounded to the
// nearest double where its significant digits fit 53 bits (16 digits, and
// some of 17) and its power of ten is at most 22 either way; else, for a
// number from 0.01 to 10, within two units in the last place (the digits
// past the 19th are dropped). False, and `value` untouched, for anything
// else.
bool readThresholdText(const char* text, double& value) noexcept;

}  // namespace vorlix_adapter
