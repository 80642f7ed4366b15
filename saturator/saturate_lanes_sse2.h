// The SSE2 lane type of the vector body: one quad per step, each quad's
// parabola in two pairs of double lanes. Included by the SSE2 body and, for
// the few samples saturateSpan computes in line, by saturate_kernel.h: SSE2
// is the baseline of every x86 build, so both compile it with the same
// instruction set, each into a private copy.
#pragma once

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
}  // namespace vorlix
