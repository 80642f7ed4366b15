// The literal loop. This file is compiled without auto-vectorization (see
// CMakeLists.txt) so that it stays the loop as written: the yardstick the
// faster bodies are measured and checked against.
#include "saturate_kernel.h"

namespace vorlix {

void saturateSpanReference(const float* signal, float* output, int32_t count,
                           float threshold) {
    const SaturateConstants c = saturateConstants(threshold);
    for (int32_t k = 0; k < count; ++k) {
        output[k] = saturateSample(signal[k], c);
    }
}

}  // namespace vorlix
