// Broken: every processing call writes one output sample past its count.
#include "broken_entry_points.h"
#include "swapped_kernel_module.h"

namespace {

void overrunningKernel(void* object, int32_t offset, int32_t count) {
    vorlix::processSaturate(object, offset, count + 1);
}

using OverrunningModule = broken::SwappedKernelModule<overrunningKernel>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(OverrunningModule)
