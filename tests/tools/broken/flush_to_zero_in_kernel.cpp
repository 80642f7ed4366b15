// Broken: the kernel runs with flush-to-zero and denormals-are-zero on, and
// puts the host's setting back before it returns, so subnormal inputs,
// thresholds and results come out as zeros.
#include <xmmintrin.h>

#include "broken_entry_points.h"
#include "swapped_kernel_module.h"

namespace {

void flushingKernel(void* object, int32_t offset, int32_t count) {
    const unsigned int host = _mm_getcsr();
    _mm_setcsr(host | 0x8040u);
    vorlix::processSaturate(object, offset, count);
    _mm_setcsr(host);
}

using FlushingKernelModule = broken::SwappedKernelModule<flushingKernel>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(FlushingKernelModule)
