// The library's two exported functions, with C linkage and plain names.
#pragma once

#include <cstdint>

#include "host_interface.h"

// A plug-in carries the two as code of its own and exports only its
// format's entry: its copy is built with VORLIX_ENTRY_POINTS_EMBEDDED.
#if defined(VORLIX_ENTRY_POINTS_EMBEDDED)
#define VORLIX_EXPORT
#elif defined(_WIN32)
#define VORLIX_EXPORT __declspec(dllexport)
#else
#define VORLIX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Both may be called from any thread at any time; they share no state.

// Describes the module type at `index`; answers 1 for index 0, else 0.
// Always sets info->interfaceVersion.
VORLIX_EXPORT int32_t VORLIX_CDECL getModuleProperties(int32_t index, vorlix::ModuleInfo* info) noexcept;

// Creates an instance; answers its record, or null for a refused index or
// kind or a failed allocation.
VORLIX_EXPORT vorlix::InstanceRecord* VORLIX_CDECL makeModule(int32_t index, int32_t kind,
                                                              vorlix::HostCallback callback,
                                                              intptr_t hostValue) noexcept;
}
