// The saturator in the validator's test rig: a strict rig with its three pins
// wired to guarded buffers the checks fill directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_pins.h"
#include "rig.h"

namespace vorlix_tool {

class SaturatorRig {
public:
    // Where a host expects the pins (module_pins.h).
    static constexpr int32_t kSignal = vorlix_host::kSignalPin;
    static constexpr int32_t kThresh = vorlix_host::kThreshPin;
    static constexpr int32_t kOutput = vorlix_host::kOutputPin;
    static constexpr int32_t kPins = vorlix_host::kPinCount;

    // Creates the instance and finds its pins; open() is the caller's.
    SaturatorRig(const vorlix_host::ModuleLibrary& library, bool withCallback, Verdict& verdict);

    bool ready() const { return ready_; }
    Rig rig;

    // One processing call at `offset`: `signal` and `thresh` fill the block
    // (thresh may be shorter: the rest of the block keeps a sentinel). The
    // block's output comes back; samples outside it and untouched samples
    // inside it are reported as faults prefixed with `what`.
    std::vector<float> process(const std::vector<float>& signal, const std::vector<float>& thresh, int32_t offset,
                               bool inPlace, Verdict& verdict, const std::string& what);

    // A block of `count` samples of `x` at threshold `t`.
    std::vector<float> constant(float x, float t, int32_t count, Verdict& verdict, const std::string& what);

private:
    bool ready_ = false;
};

}  // namespace vorlix_tool
