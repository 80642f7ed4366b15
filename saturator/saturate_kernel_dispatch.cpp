// Chooses the body for each block. Short blocks always take the SSE2 body,
// the baseline of every x86 build: a direct call, with nothing to choose.
// From kLongBlock samples up the body is the best one the machine has,
// chosen while the library is loaded; should a call come first, it goes
// through the chooser, which stores the body for every later call. Threads
// racing there all store the same value, and no lock is taken either way.
#include <atomic>

#include "cpu_features.h"
#include "saturate_kernel_bodies.h"

namespace vorlix {

namespace {

#if VORLIX_KERNEL_X86

SaturateBody bodyOf(KernelBody body) {
    return body == KernelBody::Avx2 ? saturateBodyAvx2 : saturateBodySse2;
}

KernelBody bestBody() { return cpuHasAvx2() ? KernelBody::Avx2 : KernelBody::Sse2; }

void chooseAndRun(const float* signal, float* output, int32_t count, float threshold);

std::atomic<SaturateBody> longBlockBody{chooseAndRun};

// Asks the processor (once, through the feature cache) and stores the body.
SaturateBody chooseBody() {
    const SaturateBody body = bodyOf(bestBody());
    longBlockBody.store(body, std::memory_order_relaxed);
    return body;
}

void chooseAndRun(const float* signal, float* output, int32_t count, float threshold) {
    chooseBody()(signal, output, count, threshold);
}

// While the library is loaded, so that no call of the host asks the processor.
[[maybe_unused]] const SaturateBody chosenAtLoad = chooseBody();

#else

SaturateBody bodyOf(KernelBody) { return saturateSpanReference; }
KernelBody bestBody() { return KernelBody::Scalar; }

#endif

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
        case KernelBody::Scalar: return !VORLIX_KERNEL_X86;
        case KernelBody::Sse2: return VORLIX_KERNEL_X86;
        case KernelBody::Avx2: return VORLIX_KERNEL_X86 && cpuHasAvx2();
    }
    return false;
}

KernelBody shippedKernelBody() { return bestBody(); }

void saturateBlock(const float* signal, float* output, int32_t count, float threshold) {
    if (count <= 0) return;
#if VORLIX_KERNEL_X86
    if (count < kLongBlock) {
        saturateBodySse2(signal, output, count, threshold);
        return;
    }
    longBlockBody.load(std::memory_order_relaxed)(signal, output, count, threshold);
#else
    saturateSpanReference(signal, output, count, threshold);
#endif
}

bool saturateSpanWith(KernelBody body, const float* signal, float* output,
                      int32_t count, float threshold) {
    if (!kernelBodyAvailable(body)) return false;
    if (count <= 0) return true;
    bodyOf(body)(signal, output, count, threshold);
    return true;
}

}  // namespace vorlix
