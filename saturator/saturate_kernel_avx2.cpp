// The AVX2 body, built with -mavx2 and never -mfma: each quad's parabola in
// the four double lanes of one 256-bit register.
//
// Why the float side stays in 128-bit quads: each sample needs one widening
// and one narrowing conversion, and on cores that split 256-bit work in
// halves those conversions share one port; quads save the lane insert and
// extract that would compete with them.
#include "saturate_kernel.h"

#if VORLIX_KERNEL_X86

#include <immintrin.h>

namespace vorlix {

namespace {

struct LanesAvx2 {
    struct Doubles {
        __m256d inverse;
        __m256d one;
    };

    static Doubles doubles(__m128d inverse) {
        return {_mm256_set_m128d(inverse, inverse), _mm256_set1_pd(1.0)};
    }

    static __m128 curve(__m128 magnitude, const Doubles& d) {
        const __m256d m = _mm256_cvtps_pd(magnitude);
        return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(d.one, _mm256_mul_pd(m, d.inverse)), m));
    }
};

}  // namespace

VORLIX_KERNEL_ENTRY void saturateBodyAvx2(const float* signal, float* output, int32_t count, float threshold) {
    saturateQuads<LanesAvx2>(signal, output, count, threshold);
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
