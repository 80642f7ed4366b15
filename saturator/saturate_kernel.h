// The saturation kernel: one block of Signal samples bent by the parabola
// y = x - x*|x| / (4T) and held at +-T beyond |x| = 2T.
#pragma once

#include <cmath>
#include <cstdint>

// The vector bodies need SSE2 in the baseline: always so on x86-64, and on
// 32-bit x86 where the build asks for it (the Windows target does).
#if (defined(__i386__) || defined(__x86_64__)) && defined(__SSE2__)
#define VORLIX_KERNEL_X86 1
#include "saturate_lanes_sse2.h"
#else
#define VORLIX_KERNEL_X86 0
#endif

namespace vorlix {

// The per-call constants, fixed before the loop from the block's threshold.
struct SaturateConstants {
    float threshold;  // T, the first Thresh sample of the block
    float inverse;    // 1 / (4T): computed in double, rounded to float
    float limit;      // T + T in float
};

// The one division of a call.
inline SaturateConstants saturateConstants(float threshold) {
    SaturateConstants c;
    c.threshold = threshold;
    c.inverse = static_cast<float>(1.0 / (4.0 * static_cast<double>(threshold)));
    c.limit = threshold + threshold;
    return c;
}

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
// The vector bodies (saturate_kernel_sse2.cpp, saturate_kernel_avx2.cpp)
// each say how they keep these rules.
inline float saturateSample(float x, const SaturateConstants& c) {
    const float magnitude = std::fabs(x);
    if (magnitude > c.limit) {
        return std::signbit(x) ? -c.threshold : c.threshold;
    }
    if (x == 0.0f && std::isinf(c.inverse)) {
        return std::signbit(c.threshold) ? -x : x;
    }
    const double product = static_cast<double>(magnitude) * static_cast<double>(c.inverse);
    const double difference = 1.0 - product;
    return static_cast<float>(difference * static_cast<double>(x));
}

// The literal loop over a block: the reference the shipped kernel is checked
// against. `output` may equal `signal` (in place); each sample is read before
// the output at its position is written. count <= 0 touches nothing.
void saturateSpanReference(const float* signal, float* output, int32_t count,
                           float threshold);

// Blocks of any count: the body suited to the count (below); count <= 0
// touches nothing.
void saturateBlock(const float* signal, float* output, int32_t count,
                   float threshold);

// One to three samples, computed right here, with no call and no branch on
// the data: on x86 by the vector body's own steps in one SSE2 register;
// elsewhere by the literal loop. T is read from `threshold` once, before any
// output is written, so a caller can pass the block's first Thresh sample
// in place.
inline void saturateFew(const float* signal, float* output, int32_t count, const float* threshold) {
#if VORLIX_KERNEL_X86
    saturateUpToThree<LanesSse2>(signal, output, count, threshold);
#else
    saturateSpanReference(signal, output, count, *threshold);
#endif
}

// Four to seven samples, in line: on x86 one quad or an overlapping pair.
inline void saturateShortBlock(const float* signal, float* output, int32_t count, float threshold) {
#if VORLIX_KERNEL_X86
    saturateFourToSeven<LanesSse2>(signal, output, count, threshold);
#else
    saturateSpanReference(signal, output, count, threshold);
#endif
}

constexpr int32_t kInlineBlock = 8;  // saturateSpan computes shorter blocks in line

// The shipped kernel: same bits as the reference, for any count and for
// `output` equal to `signal`. Blocks shorter than kInlineBlock are computed
// in line, inside the caller's processing routine: up to three samples by
// saturateFew, four to seven by saturateShortBlock. Longer blocks go to
// saturateBlock, which runs the SSE2 body below kLongBlock samples and from
// there on the best body this machine has, chosen once when the library is
// loaded. No call takes a lock or asks the processor.
inline void saturateSpan(const float* signal, float* output, int32_t count,
                         float threshold) {
    if (count <= 0) return;
    if (count < 4) {
        saturateFew(signal, output, count, &threshold);
    } else if (count < kInlineBlock) {
        saturateShortBlock(signal, output, count, threshold);
    } else {
        saturateBlock(signal, output, count, threshold);
    }
}

// The kernel bodies. Sse2 is the body of every x86 build, whose baseline
// includes SSE2; Avx2 is there too where the processor has AVX2 and the
// operating system saves the YMM registers. Scalar, the literal loop, is the
// body of builds for other processors only.
enum class KernelBody { Scalar, Sse2, Avx2 };

const char* kernelBodyName(KernelBody body);
bool kernelBodyAvailable(KernelBody body);

// The body saturateSpan runs on long blocks on this machine.
KernelBody shippedKernelBody();

// Blocks shorter than this do not pay for the AVX2 body's entry.
constexpr int32_t kLongBlock = 32;

// One chosen body, for tests and benchmarks. Returns false, touching
// nothing, when that body is not available here.
bool saturateSpanWith(KernelBody body, const float* signal, float* output,
                      int32_t count, float threshold);

}  // namespace vorlix
