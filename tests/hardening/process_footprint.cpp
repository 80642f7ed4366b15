/*
 * Measures what the running process holds at the moment of the call and tells whether a library is
 * mapped, with one pair of definitions for Windows and one for other systems. No state is kept
 * between calls, so a caller compares two results itself. Fields a platform does not measure stay
 * 0.
 */
#include "process_footprint.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <dlfcn.h>
#include <malloc.h>

#include <fstream>
#endif

namespace hardening {

#if defined(_WIN32)

namespace {

// Takes every free index, counts them and gives them all back.
template <typename Take, typename Give>
int64_t countFreeSlots(Take take, Give give, DWORD exhausted) {
    std::vector<DWORD> taken;
    // Indices are held until the system refuses; freeing one inside this loop could hand it out
    // again without end.
    for (DWORD slot = take(); slot != exhausted; slot = take()) taken.push_back(slot);
    for (DWORD slot : taken) give(slot);
    return static_cast<int64_t>(taken.size());
}

}  // namespace

ProcessFootprint processFootprint() {
    ProcessFootprint footprint;
    // The commit charge, which Windows shows as the process's private
    // bytes; Wine fills this field but not PrivateUsage.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        footprint.memoryBytes = static_cast<int64_t>(counters.PagefileUsage);
    footprint.freeTlsSlots = countFreeSlots([] { return TlsAlloc(); }, [](DWORD s) { TlsFree(s); },
                                            TLS_OUT_OF_INDEXES);
    footprint.freeFlsSlots = countFreeSlots([] { return FlsAlloc(nullptr); }, [](DWORD s) { FlsFree(s); },
                                            FLS_OUT_OF_INDEXES);
    return footprint;
}

// This lookup adds no reference, so there is nothing to release.
bool libraryMapped(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

#else

ProcessFootprint processFootprint() {
    ProcessFootprint footprint;
    // Read before the stream below opens, so its buffer is not counted.
    footprint.memoryBytes = static_cast<int64_t>(mallinfo2().uordblks);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) ++footprint.mappings;
    return footprint;
}

bool libraryMapped(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    // RTLD_NOLOAD loads nothing, but a successful dlopen still adds a reference, which would keep
    // the library mapped.
    dlclose(handle);
    return true;
}

#endif

}  // namespace hardening
