// The SSE2 body: four samples per step, in saturate_lanes4.h, which also
// says how each exactness rule of saturateSample is kept.
#include "saturate_kernel_bodies.h"

#if VORLIX_KERNEL_X86

#include "saturate_lanes4.h"

namespace vorlix {

VORLIX_REALIGN_STACK
void saturateBodySse2(const float* signal, float* output, int32_t count,
                      float threshold) {
    saturate4(signal, output, count, callConstants(threshold));
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
