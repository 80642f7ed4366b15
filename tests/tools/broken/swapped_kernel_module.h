// The saturator with another routine installed wherever it would install
// its kernel (at open and on streaming state events), and optionally
// another settling routine on static ones.
#pragma once

#include "module.h"

namespace broken {

template <vorlix::ProcessEntry kernel, vorlix::ProcessEntry settling = vorlix::processSaturateSettling>
class SwappedKernelModule : public vorlix::Module {
public:
    using Module::Module;

    void open() override {
        SEModule_base::open();
        if (!pinTableBuilt()) return;
        setProcessRoutine(vorlix::ProcessRoutine::of(kernel));
    }

    void pinStateChanged(vorlix::SEPin*) override {
        const vorlix::SEPin* signal = pins().at(vorlix::PIN_SIGNAL);
        const vorlix::SEPin* output = pins().at(vorlix::PIN_OUTPUT);
        if (signal == nullptr || output == nullptr || !signal->isFilled() || !output->isFilled()) return;
        const int32_t state = signal->state;
        const intptr_t stamp = callHost(vorlix::HOST_STAMP, 0, 0, nullptr);
        callHost(vorlix::HOST_PIN_STATE, output->index, state, reinterpret_cast<void*>(stamp));
        if (state >= vorlix::STATE_STREAMING) {
            setProcessRoutine(vorlix::ProcessRoutine::of(kernel));
        } else {
            settleCountdown = blockSize();
            setProcessRoutine(vorlix::ProcessRoutine::of(settling));
        }
    }
};

}  // namespace broken
