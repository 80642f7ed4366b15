// The portable body: one sample at a time through the reference definition.
// The compiler may vectorize it; without fast-math that keeps the same bits.
#include "saturate_kernel_bodies.h"

namespace vorlix {

void saturateBodyScalar(const float* signal, float* output, int32_t count,
                        float threshold) {
    const SaturateConstants c = saturateConstants(threshold);
    for (int32_t k = 0; k < count; ++k) {
        output[k] = saturateSample(signal[k], c);
    }
}

}  // namespace vorlix
