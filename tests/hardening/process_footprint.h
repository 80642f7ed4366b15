// What a module library could leave behind in the process that loads it,
// read from the operating system: heap and mappings, and on Windows the
// private bytes and the free thread- and fiber-local storage indices.
#pragma once

#include <cstdint>
#include <string>

namespace hardening {

struct ProcessFootprint {
    int64_t memoryBytes = 0;   // the C heap in use (Linux), private bytes (Windows)
    int64_t mappings = 0;      // mapped regions (Linux only, else 0)
    int64_t freeTlsSlots = 0;  // TlsAlloc indices still free (Windows only, else 0)
    int64_t freeFlsSlots = 0;  // FlsAlloc indices still free (Windows only, else 0)
};

ProcessFootprint processFootprint();

// True while a library of this path is mapped into the process.
bool libraryMapped(const std::string& path);

}  // namespace hardening
