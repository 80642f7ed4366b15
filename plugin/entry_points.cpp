/*
 * Describes the single module type at index 0 and creates its instances, handing the host each
 * one's record.
 */
#include "entry_points.h"

#include <new>

#include "module.h"
#include "module_texts.h"

extern "C" {

int32_t VORLIX_CDECL getModuleProperties(int32_t index, vorlix::ModuleInfo* info) noexcept {
    if (info == nullptr) return 0;
    // Set before the index check, so a refused index still gets the version.
    info->interfaceVersion = vorlix::INTERFACE_VERSION;
    if (index != 0) return 0;
    info->name = vorlix::kModuleId;
    info->id = vorlix::kModuleId;
    info->about = vorlix::kAboutText;
    return 1;
}

vorlix::InstanceRecord* VORLIX_CDECL makeModule(int32_t index, int32_t kind, vorlix::HostCallback callback,
                                                intptr_t hostValue) noexcept {
    if (index != 0 || kind != vorlix::MODULE_KIND) return nullptr;
    // A plain new would throw on failure, which noexcept turns into termination.
    auto* module = new (std::nothrow) vorlix::Module(callback, hostValue);
    if (module == nullptr) return nullptr;
    return module->instanceRecord();
}
}
