// Broken: built to assume a 16-byte aligned stack on entry, as 32-bit
// Windows does not promise, and keeping a vector on the stack in the kernel.
// Called at any other residue, the aligned store faults. Elsewhere the
// platform does promise that alignment, and the library is sound.
#include <emmintrin.h>

#include "broken_entry_points.h"
#include "swapped_kernel_module.h"

namespace {

void trustingKernel(void* object, int32_t offset, int32_t count) {
    alignas(16) float lanes[4];
    const __m128 v = _mm_set1_ps(static_cast<float>(count));
    // An aligned store to a slot the compiler believes aligned, as code
    // built this way may emit anywhere.
    asm volatile("movaps %1, %0" : "=m"(lanes) : "x"(v));
    asm volatile("" : : "m"(lanes) : "memory");
    vorlix::processSaturate(object, offset, count);
}

using TrustingModule = broken::SwappedKernelModule<trustingKernel>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(TrustingModule)
