// Broken: the settling routine sends HOST_SETTLED before it writes the
// block's output, so the host hears "settled" while its buffer still holds
// the previous contents.
#include <climits>

#include "broken_entry_points.h"
#include "swapped_kernel_module.h"

namespace {

void earlySettling(void* object, int32_t offset, int32_t count) {
    auto* module = static_cast<vorlix::Module*>(vorlix::SEModule_base::fromObject(object));
    if (count < 0) count = 0;
    module->settleCountdown = module->settleCountdown < INT32_MIN + count ? INT32_MIN : module->settleCountdown - count;
    if (module->settleCountdown <= 0) module->callHost(vorlix::HOST_SETTLED, 0, 0, nullptr);
    vorlix::processSaturate(object, offset, count);
}

using EarlySettlingModule = broken::SwappedKernelModule<vorlix::processSaturate, earlySettling>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(EarlySettlingModule)
