// The SSE2 body. SSE2 is the baseline of every x86 build, so this body
// needs no check of the processor.
#include "saturate_kernel_bodies.h"

#if VORLIX_KERNEL_X86

#include "saturate_lanes_sse2.h"

namespace vorlix {

void saturateBodySse2(const float* signal, float* output, int32_t count, float threshold) {
    saturateVector<LanesSse2>(signal, output, count, threshold);
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
