#include "cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vorlix {

#if defined(__i386__) || defined(__x86_64__)

namespace {

constexpr unsigned kXmmAndYmmState = 0x6;  // XCR0 bits 1 (SSE) and 2 (AVX)

unsigned long long readXcr0() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

bool detectSse2() {
#if defined(__x86_64__)
    return true;
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    return (d & bit_SSE2) != 0;
#endif
}

bool detectAvx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    // XGETBV may only be executed once OSXSAVE says the OS enabled it.
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    if ((readXcr0() & kXmmAndYmmState) != kXmmAndYmmState) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
}

}  // namespace

// CPUID is slow (under a hypervisor it traps), so each answer is asked once.
bool cpuHasSse2() {
    static const bool has = detectSse2();
    return has;
}

bool cpuHasAvx2() {
    static const bool has = detectAvx2();
    return has;
}

#else

bool cpuHasSse2() { return false; }
bool cpuHasAvx2() { return false; }

#endif

}  // namespace vorlix
