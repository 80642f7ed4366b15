// The saturation kernel: one block of Signal samples bent by the parabola
// y = x - x*|x| / (4T) and held at +-T beyond |x| = 2T.
#pragma once

#include <cmath>
#include <cstdint>

// The vector bodies need SSE2 in the baseline: always so on x86-64, and on
// 32-bit x86 where the build asks for it (the Windows target does).
#if (defined(__i386__) || defined(__x86_64__)) && defined(__SSE2__)
#define VORLIX_KERNEL_X86 1
#include "saturate_vector_body.h"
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

// The definition of one output sample. Every body gives the same bits (any
// NaN matches any NaN). The rules, and the forms a vector body may use for
// them, which give the same bits:
//  - |x| > limit (false when either side is NaN, as an ordered compare is):
//    the clip value, T with its sign flipped when x's sign bit is set (so
//    -0.0 counts as negative);
//  - otherwise the parabola, each step in double: p = |x| * inverse (exact),
//    d = 1 - p, y = d * x; only y is rounded to float, to nearest. No fused
//    multiply-add: the library is built with contraction off, the vector
//    bodies without FMA;
//  - an input of +-0 where `inverse` overflowed to infinity (T = +-0, or a
//    positive T so small that 1/(4T) exceeds the float range) would give
//    0 * inf = NaN; it gives the curve's own value instead: the input itself,
//    negated when T is -0, which is the clip value at that threshold. A NaN
//    input or threshold still gives NaN.
// Equivalent forms:
//  - the sign: computing on |x| and restoring x's sign bit by xor at the end
//    is exact, since IEEE multiplication and rounding are symmetric in sign
//    (d * x = -(d * |x|), zeros and infinities included);
//  - the inverse: 0.25f / T as one float division has the bits of the double
//    quotient rounded to float for every T (the test EveryThreshold checks
//    all 2^32): a float midpoint has 25 significant bits, so the exact
//    quotient is on one or at least 2^-48 of itself away, far beyond the
//    double's error;
//  - the zero rule: holding zero lanes at T * 0 (+0 with T's sign, turned by
//    the sign's xor into the -x or x above) is right for every T: where the
//    inverse is finite the parabola of +-0 gives the same, and T * 0 is NaN
//    where T is NaN or infinite, which no lane equals;
//  - a lane that clips discards its parabola, so a quad whose lanes all
//    clip may skip it.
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

// The literal loop over a block: the reference every body is checked
// against. `output` may equal `signal` (in place); each sample is read before
// the output at its position is written. count <= 0 touches nothing.
void saturateSpanReference(const float* signal, float* output, int32_t count,
                           float threshold);

// The kernel bodies. Sse2 is the body of every x86 build, whose baseline
// includes SSE2; Avx2 is there too where the processor has AVX2 and the
// operating system saves the YMM registers. Scalar, the literal loop, is the
// body of builds for other processors only.
enum class KernelBody { Scalar, Sse2, Avx2 };

const char* kernelBodyName(KernelBody body);
bool kernelBodyAvailable(KernelBody body);

// The body of long blocks on this machine.
KernelBody shippedKernelBody();

// The kernel's out-of-line entries. On 32-bit x86 they take every argument
// in registers, so that a processing routine can reach them by a jump, with
// no frame of its own.
#if VORLIX_KERNEL_X86 && defined(__i386__)
#define VORLIX_KERNEL_ENTRY __attribute__((regparm(3), sseregparm))
#else
#define VORLIX_KERNEL_ENTRY
#endif

constexpr int32_t kQuad = 4;        // the vector bodies take this many samples and more
constexpr int32_t kLongBlock = 32;  // from here on the best body pays for its entry

#if VORLIX_KERNEL_X86
// The vector bodies: kQuad samples and more; `output` equals `signal` or
// does not overlap it. Fewer samples are computed in line by
// saturateFew<count> (saturate_vector_body.h).
VORLIX_KERNEL_ENTRY void saturateBodySse2(const float* signal, float* output, int32_t count, float threshold);
VORLIX_KERNEL_ENTRY void saturateBodyAvx2(const float* signal, float* output, int32_t count, float threshold);

// The best body of this machine, chosen once when the library is loaded.
// No call takes a lock or asks the processor.
VORLIX_KERNEL_ENTRY void saturateLongBlock(const float* signal, float* output, int32_t count, float threshold);
#endif

// The fewest samples `body` takes.
constexpr int32_t fewestSamplesOf(KernelBody body) { return body == KernelBody::Scalar ? 1 : kQuad; }

// One chosen body, for tests and benchmarks. Returns false, touching
// nothing, when that body is not available here or count is below
// fewestSamplesOf(body).
bool saturateSpanWith(KernelBody body, const float* signal, float* output,
                      int32_t count, float threshold);

}  // namespace vorlix
