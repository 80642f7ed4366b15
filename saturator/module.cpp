#include "module.h"

#include "saturate_kernel.h"

namespace vorlix {

namespace {

struct PinDescription {
    const char* name;
    const char* defaultText;  // null: not written
    int32_t direction;
    float* Module::*buffer;
};

const PinDescription kPins[] = {
    {"Signal", "0", PIN_IN, &Module::signalBuffer},
    {"Thresh", "5", PIN_IN, &Module::threshBuffer},
    {"Output", nullptr, PIN_OUT, &Module::outputBuffer},
};
constexpr int32_t kPinCount = static_cast<int32_t>(sizeof kPins / sizeof kPins[0]);

}  // namespace

// Writes only the fields a pin has; flags, the spare words and, for the
// output, the default text stay as the caller had them.
bool Module::describePin(int32_t index, PinInfo* info) {
    if (index < 0 || index >= kPinCount) return false;
    const PinDescription& pin = kPins[index];
    info->name = pin.name;
    if (pin.defaultText != nullptr) info->defaultText = pin.defaultText;
    info->direction = pin.direction;
    info->dataType = PIN_TYPE_AUDIO;
    info->variable = &(this->*pin.buffer);
    return true;
}

void Module::open() {
    SEModule_base::open();
    if (!pinTableBuilt()) return;  // idleProcess stays
    setProcessRoutine(ProcessRoutine::of(processSaturate));
}

namespace {

// The buffers of a call, taken from the module at every call.
struct Span {
    const float* signal;
    float* output;
    float threshold;
};

Span spanOf(void* object, int32_t offset) {
    auto* module = static_cast<Module*>(SEModule_base::fromObject(object));
    // The threshold is read once, here, so an output buffer that overlaps
    // Thresh cannot change it inside the block.
    return {module->signalBuffer + offset, module->outputBuffer + offset, module->threshBuffer[offset]};
}

// Four samples and more: four to seven in line (saturateSpan), longer ones
// by a body.
__attribute__((noinline)) void processSaturateBlock(void* object, int32_t offset, int32_t count) {
    const Span s = spanOf(object, offset);
    saturateSpan(s.signal, s.output, count, s.threshold);
}

// Up to three samples, in line. T goes straight from the Thresh buffer into
// the lanes: read once, before the output (which may overlap it) is written.
template <int32_t kCount>
void processFew(void* object, int32_t offset) {
    auto* module = static_cast<Module*>(SEModule_base::fromObject(object));
    saturateFew(module->signalBuffer + offset, module->outputBuffer + offset, kCount,
                module->threshBuffer + offset);
}

template <int32_t kCount>
__attribute__((noinline)) void processSaturateFew(void* object, int32_t offset) {
    processFew<kCount>(object, offset);
}

}  // namespace

// The routines are reached by jumps with the host's own arguments, each
// computing its blocks with no call, so that none pays for another's
// registers: on the 32-bit build a routine that spills a vector realigns
// its frame.
void processSaturate(void* object, int32_t offset, int32_t count) {
    if (count == 1) {
        processFew<1>(object, offset);
    } else if (count == 2) {
        processSaturateFew<2>(object, offset);
    } else if (count == 3) {
        processSaturateFew<3>(object, offset);
    } else if (count > 3) {
        processSaturateBlock(object, offset, count);
    }
}

}  // namespace vorlix
