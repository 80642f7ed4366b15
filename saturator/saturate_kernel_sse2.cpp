// The SSE2 body: one quad per step, each quad's parabola in two pairs of
// double lanes. SSE2 is the baseline of every x86 build, so this body needs
// no check of the processor.
#include "saturate_kernel_bodies.h"

#if VORLIX_KERNEL_X86

#include "saturate_vector_body.h"

namespace vorlix {

namespace {

struct LanesSse2 {
    static constexpr size_t kQuads = 1;

    struct Doubles {
        __m128d inverse;
        __m128d one;
    };

    static Doubles doubles(__m128d inverse) { return {inverse, _mm_set1_pd(1.0)}; }

    static __m128 curvePair(__m128 magnitude, const Doubles& d) {
        return curveOfPair(magnitude, d.inverse, d.one);
    }

    static __m128 curve(__m128 magnitude, const Doubles& d) {
        return _mm_shuffle_ps(curvePair(magnitude, d), curvePair(upperPair(magnitude), d),
                              _MM_SHUFFLE(1, 0, 1, 0));
    }
};

}  // namespace

void saturateBodySse2(const float* signal, float* output, int32_t count, float threshold) {
    saturateVector<LanesSse2>(signal, output, count, threshold);
}

}  // namespace vorlix

#endif  // VORLIX_KERNEL_X86
