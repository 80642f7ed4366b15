// Chooses the kernel body once and runs it. The shipped path is a test of
// the count, one relaxed load of a function pointer and one indirect call
// (a single sample runs the scalar definition inline instead). The body is
// chosen while the library is loaded; should a call come first, it goes
// through the chooser, which stores the body for every later call. Threads
// racing there all store the same value, and no lock is taken either way.
#include <atomic>

#include "cpu_features.h"
#include "saturate_kernel_bodies.h"

namespace vorlix {

namespace {

SaturateBody bodyOf(KernelBody body) {
    switch (body) {
#if VORLIX_KERNEL_X86
        case KernelBody::Avx2: return saturateBodyAvx2;
        case KernelBody::Sse2: return saturateBodySse2;
#else
        case KernelBody::Avx2:
        case KernelBody::Sse2: break;
#endif
        case KernelBody::Scalar: return saturateBodyScalar;
    }
    return saturateBodyScalar;
}

KernelBody bestBody() {
    if (kernelBodyAvailable(KernelBody::Avx2)) return KernelBody::Avx2;
    if (kernelBodyAvailable(KernelBody::Sse2)) return KernelBody::Sse2;
    return KernelBody::Scalar;
}

void chooseAndRun(const float* signal, float* output, int32_t count, float threshold);

std::atomic<SaturateBody> shippedBody{chooseAndRun};

void chooseAndRun(const float* signal, float* output, int32_t count, float threshold) {
    const SaturateBody body = bodyOf(bestBody());
    shippedBody.store(body, std::memory_order_relaxed);
    body(signal, output, count, threshold);
}

[[maybe_unused]] const bool chosenAtLoad =
    (shippedBody.store(bodyOf(bestBody()), std::memory_order_relaxed), true);

}  // namespace

const char* kernelBodyName(KernelBody body) {
    switch (body) {
        case KernelBody::Scalar: return "scalar";
        case KernelBody::Sse2: return "sse2";
        case KernelBody::Avx2: return "avx2";
    }
    return "unknown";
}

bool kernelBodyAvailable(KernelBody body) {
    switch (body) {
        case KernelBody::Scalar: return true;
        case KernelBody::Sse2: return VORLIX_KERNEL_X86 && cpuHasSse2();
        case KernelBody::Avx2: return VORLIX_KERNEL_X86 && cpuHasAvx2();
    }
    return false;
}

KernelBody shippedKernelBody() { return bestBody(); }

void saturateSpan(const float* signal, float* output, int32_t count,
                  float threshold) {
    if (count <= 0) return;
    if (count == 1) {
        // One sample: the literal definition is the shortest path there is.
        output[0] = saturateSample(signal[0], saturateConstants(threshold));
        return;
    }
    shippedBody.load(std::memory_order_relaxed)(signal, output, count, threshold);
}

bool saturateSpanWith(KernelBody body, const float* signal, float* output,
                      int32_t count, float threshold) {
    if (!kernelBodyAvailable(body)) return false;
    if (count <= 0) return true;
    bodyOf(body)(signal, output, count, threshold);
    return true;
}

}  // namespace vorlix
