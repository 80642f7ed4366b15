/*
 * Copies a span through double, four samples a step and the last zero to three singly; the unread
 * threshold matches the kernels' signature.
 */
#include "conversion_floor.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace bench {

void conversionFloorAvx2(const float* signal, float* output, int32_t count, float) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_ps(output + i, _mm256_cvtpd_ps(_mm256_cvtps_pd(_mm_loadu_ps(signal + i))));
    }
    for (; i < count; ++i) output[i] = static_cast<float>(static_cast<double>(signal[i]));
}

}  // namespace bench

#endif
