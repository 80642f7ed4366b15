// Broken: the parabola computed in single precision, which rounds
// differently from the double-precision steps for many inputs.
#include <cmath>

#include "broken_entry_points.h"
#include "swapped_kernel_module.h"

namespace {

void singlePrecisionKernel(void* object, int32_t offset, int32_t count) {
    auto* module = static_cast<vorlix::Module*>(vorlix::SEModule_base::fromObject(object));
    const float t = module->threshBuffer[offset];
    const auto inverse = static_cast<float>(1.0 / (4.0 * static_cast<double>(t)));
    const float limit = t + t;
    for (int32_t k = offset; k < offset + count; ++k) {
        const float x = module->signalBuffer[k];
        module->outputBuffer[k] =
            std::fabs(x) > limit ? (std::signbit(x) ? -t : t) : (1.0f - std::fabs(x) * inverse) * x;
    }
}

using SinglePrecisionModule = broken::SwappedKernelModule<singlePrecisionKernel>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(SinglePrecisionModule)
