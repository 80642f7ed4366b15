#include "cpu_features.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vorlix {

namespace {

// The answers, one bit each, behind a bit that says they were asked. The
// cache is constant-initialised (zero before any code of the library runs),
// so it needs no guard; threads that race to fill it store the same value.
constexpr unsigned kAsked = 1u << 0;
constexpr unsigned kAvx2 = 1u << 1;

std::atomic<unsigned> cachedFeatures{0};

#if defined(__i386__) || defined(__x86_64__)

constexpr unsigned kXmmAndYmmState = 0x6;  // XCR0 bits 1 (SSE) and 2 (AVX)

unsigned long long readXcr0() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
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

unsigned detectFeatures() {
    return kAsked | (detectAvx2() ? kAvx2 : 0u);
}

#else

unsigned detectFeatures() { return kAsked; }

#endif

// CPUID is slow (under a hypervisor it traps), so the processor is asked
// once; the choosers of the kernel and the oversampler ask while the library
// is loaded.
unsigned features() {
    unsigned known = cachedFeatures.load(std::memory_order_relaxed);
    if (known == 0) {
        known = detectFeatures();
        cachedFeatures.store(known, std::memory_order_relaxed);
    }
    return known;
}

}  // namespace

bool cpuHasAvx2() { return (features() & kAvx2) != 0; }

}  // namespace vorlix
