// The parabolic saturator: two audio inputs, Signal and Thresh, and one
// audio output. While Signal holds still, the module runs one block size's
// worth of samples more and then tells the host its output has settled.
#pragma once

#include <cstdint>

#include "se_module_base.h"

namespace vorlix {

class Module : public SEModule_base {
public:
    Module(HostCallback callback, intptr_t hostValue) : SEModule_base(callback, hostValue) {}

    void pinStateChanged(SEPin* pin) override;
    void open() override;
    bool describePin(int32_t index, PinInfo* info) override;

    // The host writes its buffer addresses into these through the pin
    // variables handed out by describePin.
    float* signalBuffer = nullptr;
    float* threshBuffer = nullptr;
    float* outputBuffer = nullptr;
    int32_t settleCountdown = 0;  // samples left before HOST_SETTLED
};

// Pin table positions of the saturator's pins.
constexpr int32_t PIN_SIGNAL = 0;
constexpr int32_t PIN_THRESH = 1;
constexpr int32_t PIN_OUTPUT = 2;

// The processing routines installed into the record.
void processSaturate(void* object, int32_t offset, int32_t count);
void processSaturateSettling(void* object, int32_t offset, int32_t count);

}  // namespace vorlix
