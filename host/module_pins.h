// Where the module qz:Vorlix has its pins, as a host expects them: Signal
// and Thresh in, Output out, at these positions of OP_PIN_INFO. Plain
// numbers, written here independently of the module's own description of
// its pins, which the boundary tests hold to what a host expects; nothing of
// the library is included. The host side uses them, and so does the
// plug-ins' adapter (format_adapter/), which drives the module as a host
// does.
#pragma once

#include <cstdint>

namespace vorlix_host {

constexpr int32_t kSignalPin = 0;  // "Signal", audio in
constexpr int32_t kThreshPin = 1;  // "Thresh", audio in, read once per block
constexpr int32_t kOutputPin = 2;  // "Output", audio out
constexpr int32_t kPinCount = 3;   // what a host answers HOST_PIN_COUNT with

}  // namespace vorlix_host
