// The saturation kernel: one block of Signal samples bent by the parabola
// y = x - x*|x| / (4T) and held at +-T beyond |x| = 2T.
#pragma once

#include <cstdint>

namespace vorlix {

// The per-call constants, fixed before the loop from the block's threshold.
struct SaturateConstants {
    float threshold;  // T, the first Thresh sample of the block
    float inverse;    // 1 / (4T): computed in double, rounded to float
    float limit;      // T + T in float
};

SaturateConstants saturateConstants(float threshold);

// The reference definition of one output sample. Every faster body must give
// the same bits (any NaN matches any NaN). The rules, stated once:
//  - |x| > limit (false when either side is NaN): the clip value, T with its
//    sign flipped when x's sign bit is set (so -0.0 counts as negative);
//  - otherwise the parabola, each step in double: p = |x| * inverse (exact),
//    d = 1 - p, y = d * x; only y is rounded to float. No fused multiply-add:
//    the library is built with contraction off;
//  - an input of +-0 where `inverse` overflowed to infinity (T = +-0, or a
//    positive T so small that 1/(4T) exceeds the float range) would give
//    0 * inf = NaN; it gives the curve's own value instead: the input itself,
//    negated when T is -0, which is the clip value at that threshold. A NaN
//    input or threshold still gives NaN.
float saturateSample(float x, const SaturateConstants& c);

// The literal loop over a block: the reference the shipped kernel is checked
// against. `output` may equal `signal` (in place); each sample is read before
// the output at its position is written. count <= 0 touches nothing.
void saturateSpanReference(const float* signal, float* output, int32_t count,
                           float threshold);

// The shipped kernel: same bits as the reference, for any count and for
// `output` equal to `signal`.
void saturateSpan(const float* signal, float* output, int32_t count,
                  float threshold);

}  // namespace vorlix
