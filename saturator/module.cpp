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

// A block's buffers, taken from the module at every call. T is the block's
// first Thresh sample, read once by the kernel before it writes, so an
// output buffer that overlaps Thresh cannot change it inside the block.
struct Block {
    const float* signal;
    float* output;
    const float* threshold;
};

Block blockOf(void* object, int32_t offset) {
    auto* module = static_cast<Module*>(SEModule_base::fromObject(object));
    return {module->signalBuffer + offset, module->outputBuffer + offset, module->threshBuffer + offset};
}

#if VORLIX_KERNEL_X86

template <int32_t kCount>
void processFew(void* object, int32_t offset) {
    const Block b = blockOf(object, offset);
    saturateFew<kCount>(b.signal, b.output, b.threshold);
}

// Each count but one has a routine of its own, which processSaturate
// reaches by a jump with the host's arguments: no routine pays for the
// registers of another, and on the 32-bit build one that spills a vector
// (three samples do) realigns its frame.
__attribute__((noinline)) void processTwo(void* object, int32_t offset) { processFew<2>(object, offset); }

__attribute__((noinline)) void processThree(void* object, int32_t offset) { processFew<3>(object, offset); }

__attribute__((noinline)) void processQuads(void* object, int32_t offset, int32_t count) {
    const Block b = blockOf(object, offset);
    saturateBodySse2(b.signal, b.output, count, *b.threshold);
}

__attribute__((noinline)) void processLong(void* object, int32_t offset, int32_t count) {
    const Block b = blockOf(object, offset);
    saturateLongBlock(b.signal, b.output, count, *b.threshold);
}

#endif

}  // namespace

// The one choice by count: one sample right here, two and three in line in
// their own routines, then the SSE2 body, and from kLongBlock on the best
// body of the machine. count <= 0 touches nothing.
void processSaturate(void* object, int32_t offset, int32_t count) {
#if VORLIX_KERNEL_X86
    if (count == 1) {
        processFew<1>(object, offset);
    } else if (count == 2) {
        processTwo(object, offset);
    } else if (count == 3) {
        processThree(object, offset);
    } else if (count >= kLongBlock) {
        processLong(object, offset, count);
    } else if (count >= kQuad) {
        processQuads(object, offset, count);
    }
#else
    if (count <= 0) return;
    const Block b = blockOf(object, offset);
    saturateSpanReference(b.signal, b.output, count, *b.threshold);
#endif
}

}  // namespace vorlix
