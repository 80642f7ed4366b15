// The SSE2 body. SSE2 is the baseline of every x86 build, so this body
// needs no check of the processor.
#include "saturate_kernel.h"

#if VORLIX_KERNEL_X86

namespace vorlix {

VORLIX_KERNEL_ENTRY void saturateBodySse2(const float* signal, float* output, int32_t count, float threshold) {
    saturateQuads<LanesSse2>(signal, output, count, threshold);
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
