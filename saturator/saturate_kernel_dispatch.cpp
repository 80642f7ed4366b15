// The body of long blocks: the best one the machine has, chosen while the
// library is loaded; should a call come first, it goes through the chooser,
// which stores the body for every later call. Threads racing there all
// store the same value, and no lock is taken either way.
#include <atomic>

#include "cpu_features.h"
#include "saturate_kernel.h"

namespace vorlix {

namespace {

using Body = VORLIX_KERNEL_ENTRY void (*)(const float* signal, float* output, int32_t count, float threshold);

#if VORLIX_KERNEL_X86

Body bodyOf(KernelBody body) { return body == KernelBody::Avx2 ? saturateBodyAvx2 : saturateBodySse2; }

KernelBody bestBody() { return cpuHasAvx2() ? KernelBody::Avx2 : KernelBody::Sse2; }

VORLIX_KERNEL_ENTRY void chooseAndRun(const float* signal, float* output, int32_t count, float threshold);

std::atomic<Body> longBlockBody{chooseAndRun};

// Asks the processor (once, through the feature cache) and stores the body.
Body chooseBody() {
    const Body body = bodyOf(bestBody());
    longBlockBody.store(body, std::memory_order_relaxed);
    return body;
}

VORLIX_KERNEL_ENTRY void chooseAndRun(const float* signal, float* output, int32_t count, float threshold) {
    chooseBody()(signal, output, count, threshold);
}

// While the library is loaded, so that no call of the host asks the processor.
[[maybe_unused]] const Body chosenAtLoad = chooseBody();

#else

Body bodyOf(KernelBody) { return saturateSpanReference; }
KernelBody bestBody() { return KernelBody::Scalar; }

#endif

}  // namespace

#if VORLIX_KERNEL_X86
VORLIX_KERNEL_ENTRY void saturateLongBlock(const float* signal, float* output, int32_t count, float threshold) {
    longBlockBody.load(std::memory_order_relaxed)(signal, output, count, threshold);
}
#endif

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

bool saturateSpanWith(KernelBody body, const float* signal, float* output,
                      int32_t count, float threshold) {
    if (!kernelBodyAvailable(body) || count < fewestSamplesOf(body)) return false;
    bodyOf(body)(signal, output, count, threshold);
    return true;
}

}  // namespace vorlix
