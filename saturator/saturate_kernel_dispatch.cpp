// Chooses the kernel body once and runs it. The shipped path is one relaxed
// load of a function pointer, the division of saturateConstants and one
// indirect call; the first call goes through the chooser, which stores the
// body for every later call (several threads racing there store the same
// value).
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

void chooseAndRun(const float* signal, float* output, int32_t count,
                  const SaturateConstants& constants);

std::atomic<SaturateBody> shippedBody{chooseAndRun};

void chooseAndRun(const float* signal, float* output, int32_t count,
                  const SaturateConstants& constants) {
    const SaturateBody body = bodyOf(bestBody());
    shippedBody.store(body, std::memory_order_relaxed);
    body(signal, output, count, constants);
}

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
    const SaturateConstants constants = saturateConstants(threshold);
    shippedBody.load(std::memory_order_relaxed)(signal, output, count, constants);
}

bool saturateSpanWith(KernelBody body, const float* signal, float* output,
                      int32_t count, float threshold) {
    if (!kernelBodyAvailable(body)) return false;
    if (count <= 0) return true;
    bodyOf(body)(signal, output, count, saturateConstants(threshold));
    return true;
}

}  // namespace vorlix
