// The kernel bodies behind saturateBlock and saturateSpanWith. Each takes the
// arguments of saturateSpan with a count of at least 1, computes the
// constants of the call once, as saturateConstants does, and keeps them in
// registers; `output` equals `signal` or does not overlap it.
//
// The vector bodies are compiled with their own instruction-set flags, so
// their files must not call any inline function shared with other files
// (such as saturateSample): the linker could keep that copy for everyone.
// The test kernel.target_symbols checks their objects for such symbols.
#pragma once

#include <cstdint>

#include "saturate_kernel.h"

namespace vorlix {

using SaturateBody = void (*)(const float* signal, float* output, int32_t count,
                              float threshold);

#if VORLIX_KERNEL_X86
void saturateBodySse2(const float* signal, float* output, int32_t count,
                      float threshold);
void saturateBodyAvx2(const float* signal, float* output, int32_t count,
                      float threshold);
#endif

}  // namespace vorlix
