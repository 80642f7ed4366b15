// The yardstick of the host-path benchmark: a module library with the
// saturator's pins, texts and open, whose processing routine is the literal
// loop written out in the routine itself. Built without auto-vectorization
// (see CMakeLists.txt), it is the plain implementation a host would compare
// the library with, reached the same way: through record.process, reading
// its buffers from the module object.
#include <new>

#include "module.h"
#include "saturate_kernel.h"

#if defined(_WIN32)
#define LITERAL_EXPORT __declspec(dllexport)
#else
#define LITERAL_EXPORT __attribute__((visibility("default")))
#endif

namespace {

using namespace vorlix;

void processLiteral(void* object, int32_t offset, int32_t count) {
    if (count <= 0) return;
    auto* module = static_cast<Module*>(SEModule_base::fromObject(object));
    const SaturateConstants c = saturateConstants(module->threshBuffer[offset]);
    const float* signal = module->signalBuffer + offset;
    float* output = module->outputBuffer + offset;
    for (int32_t k = 0; k < count; ++k) output[k] = saturateSample(signal[k], c);
}

class LiteralModule : public Module {
public:
    using Module::Module;

    void open() override {
        Module::open();
        setProcessRoutine(ProcessRoutine::of(processLiteral));
    }
    // The routine stays the literal loop whatever the inputs do.
    void pinStateChanged(SEPin*) override {}
};

}  // namespace

extern "C" {

LITERAL_EXPORT int32_t getModuleProperties(int32_t index, ModuleInfo* info) noexcept {
    info->interfaceVersion = INTERFACE_VERSION;
    if (index != 0) return 0;
    info->name = info->id = info->about = "bench:Literal";
    return 1;
}

LITERAL_EXPORT InstanceRecord* makeModule(int32_t index, int32_t kind, HostCallback callback,
                                          intptr_t hostValue) noexcept {
    if (index != 0 || kind != MODULE_KIND) return nullptr;
    auto* module = new (std::nothrow) LiteralModule(callback, hostValue);
    return module != nullptr ? module->instanceRecord() : nullptr;
}

}  // extern "C"
