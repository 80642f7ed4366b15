// Following the Signal input's stream state: announce it on the Output and,
// while Signal holds still, count down one block size before HOST_SETTLED.
#include <cstdint>
#include <limits>

#include "module.h"

namespace vorlix {

void Module::pinStateChanged(SEPin*) {
    // A host that created fewer pins than the module describes has no
    // Signal or Output record to work with.
    const SEPin* signal = pins().at(PIN_SIGNAL);
    const SEPin* output = pins().at(PIN_OUTPUT);
    if (signal == nullptr || output == nullptr || !signal->isFilled() || !output->isFilled()) return;

    const int32_t state = signal->state;
    const intptr_t stamp = callHost(HOST_STAMP, 0, 0, nullptr);
    output->owner->callHost(HOST_PIN_STATE, output->index, state, reinterpret_cast<void*>(stamp));

    if (state >= STATE_STREAMING) {
        setProcessRoutine(ProcessRoutine::of(processSaturate));
    } else {
        settleCountdown = blockSize();
        setProcessRoutine(ProcessRoutine::of(processSaturateSettling));
    }
}

void processSaturateSettling(void* object, int32_t offset, int32_t count) {
    if (count < 0) count = 0;
    processSaturate(object, offset, count);
    auto* module = static_cast<Module*>(SEModule_base::fromObject(object));
    // Saturate rather than wrap: a static input may last longer than 2^31
    // samples, and the notice must keep going out.
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    module->settleCountdown =
        module->settleCountdown < lowest + count ? lowest : module->settleCountdown - count;
    if (module->settleCountdown > 0) return;
    module->callHost(HOST_SETTLED, 0, 0, nullptr);
}

}  // namespace vorlix
