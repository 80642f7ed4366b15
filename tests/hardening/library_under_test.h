// The library file the hardening tests load, as a host loads it.
#pragma once

#include <cstring>

#include "module_library.h"

namespace hardening {

inline vorlix_host::ModuleLibrary& libraryUnderTest() {
    static vorlix_host::ModuleLibrary library(VORLIX_LIBRARY_PATH);
    return library;
}

// An exported entry's address as plain data, for locating the loaded image.
template <typename Entry>
const void* entryAddress(Entry entry) {
    const void* address = nullptr;
    static_assert(sizeof entry == sizeof address, "entries are address-sized");
    std::memcpy(&address, &entry, sizeof address);
    return address;
}

}  // namespace hardening
