// The two exports for a deliberately broken module class, so each broken
// library is its class plus one line. These libraries exist to prove that
// vorlix-host validate fails them.
#pragma once

#include <new>

#include "host_interface.h"

#if defined(_WIN32)
// C linkage keeps the exported names unmangled, so that a host can look them up by their plain
// names.
#define BROKEN_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when the library is built with hidden
// visibility.
#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Used once per library, at namespace scope, since a second use would define the same two C
// functions again. ModuleClass needs a constructor taking the callback and the host value. The
// interface version is stored before the index is checked, so a query for index 1 still receives
// it although the result is 0. The nothrow allocation turns lack of memory into a null result, and
// the host is handed the module's instance record rather than the object.
#define BROKEN_MODULE_ENTRY_POINTS(ModuleClass)                                                          \
    BROKEN_EXPORT int32_t getModuleProperties(int32_t index, vorlix::ModuleInfo* info) {                 \
        info->interfaceVersion = vorlix::INTERFACE_VERSION;                                              \
        if (index != 0) return 0;                                                                        \
        info->name = "qz:Vorlix";                                                                        \
        info->id = "qz:Vorlix";                                                                          \
        info->about =                                                                                    \
            "qz:Vorlix\n\nParabolic saturation.\nBased on the prefab Vorlix.se1.\n\n"                    \
            "https://broken.example\nbroken@example.org";                                                \
        return 1;                                                                                        \
    }                                                                                                    \
    BROKEN_EXPORT vorlix::InstanceRecord* makeModule(int32_t index, int32_t kind, vorlix::HostCallback callback, \
                                                     intptr_t hostValue) {                               \
        if (index != 0 || kind != vorlix::MODULE_KIND) return nullptr;                                   \
        auto* module = new (std::nothrow) ModuleClass(callback, hostValue);                              \
        return module != nullptr ? module->instanceRecord() : nullptr;                                   \
    }
