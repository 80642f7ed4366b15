// The kernel bodies behind saturateSpan and saturateSpanWith. Each takes the
// arguments of saturateSpan with a count of at least 1, computes the
// constants of the call once, as saturateConstants does, and keeps them in
// registers; `output` equals `signal` or does not overlap it.
//
// The vector bodies are compiled with their own instruction-set flags, so
// their files must not call any inline function shared with other files
// (such as saturateSample): the linker could keep that copy for everyone.
#pragma once

#include <cstdint>

#include "saturate_kernel.h"

#if defined(__i386__) || defined(__x86_64__)
#define VORLIX_KERNEL_X86 1
#else
#define VORLIX_KERNEL_X86 0
#endif

// 32-bit Windows callers guarantee only a 4-byte aligned stack; the vector
// bodies realign it on entry so that their register spills stay aligned.
#if defined(__i386__)
#define VORLIX_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define VORLIX_REALIGN_STACK
#endif

namespace vorlix {

using SaturateBody = void (*)(const float* signal, float* output, int32_t count,
                              float threshold);

void saturateBodyScalar(const float* signal, float* output, int32_t count,
                        float threshold);

#if VORLIX_KERNEL_X86
void saturateBodySse2(const float* signal, float* output, int32_t count,
                      float threshold);
void saturateBodyAvx2(const float* signal, float* output, int32_t count,
                      float threshold);
#endif

}  // namespace vorlix
