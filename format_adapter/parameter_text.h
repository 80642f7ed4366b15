// Each parameter's value as text, for the hosts that show it and let a user
// type it. Written out here rather than taken from the C library, so that
// every format and every platform gives the same texts and a Windows
// plug-in needs no C runtime for them (threshold_text.h says why).
//
//   Threshold        four significant digits, as "%.4g" ("0.25", "0.01", "10")
//   Drive, Output    the dB to two decimals, no trailing zeros ("6", "-3.5", "0.25")
//   Mix              the percent to two decimals, the same way ("100", "33.33")
//   Quality          "Exact", "2x", "4x", "8x"
//   Bypass           "Off", "On"
//
// The number alone: the unit is the table's (parameters.h), for a format
// to show beside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix_adapter {

// Writes heldToRange(id, value) as above, with a terminating zero. False,
// with `text` an empty string where it has room for one, for an id that is
// no parameter or when the text would not fit into `size` bytes.
bool writeParameterText(uint32_t id, double value, char* text, size_t size) noexcept;

// Reads a value typed for `id` and holds it to the range (heldToRange): for
// the threshold, Drive, Output and Mix a decimal number as
// readThresholdText reads it (threshold_text.h), Drive, Output and Mix
// also with their unit after it ("6 dB", "50%", in any case); for Quality
// and Bypass one of the names above, in any case, spaces around it
// allowed. False, and `value` untouched, for anything else.
bool readParameterText(uint32_t id, const char* text, double& value) noexcept;

}  // namespace vorlix_adapter
