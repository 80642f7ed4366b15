// OP_OPEN with host pin counts whose table does not fit in 32 bits of bytes
// for some record size, and the largest that do. A library that computes
// the size in 32 bits allocates a short table and writes past it. Each count
// is a check of its own, so each runs in a child of its own.
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

#include "check.h"
#include "signals.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// The sanitizers reserve their shadow memory up front and treat a failed
// allocation as a fatal error, so their builds cannot bound the library.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCanBoundAllocations = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCanBoundAllocations = false;
#else
constexpr bool kCanBoundAllocations = true;
#endif
#else
constexpr bool kCanBoundAllocations = true;
#endif

// A table that fits may really be allocated: natively (64-bit addresses) it
// would be gigabytes, so this child's address space is bounded first and the
// allocation fails instead. A 32-bit process cannot hold such a table at all.
bool boundAddressSpace() {
#if defined(_WIN32)
    return true;
#else
    if (!kCanBoundAllocations) return false;
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    if (pages == 0) return false;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
    const rlimit bound{limit, limit};
    return setrlimit(RLIMIT_AS, &bound) == 0;
#endif
}

// Damage next to a short table shows when the allocator next looks at it;
// on Windows every heap of the process is walked and validated as well.
void checkAllocator(Verdict& verdict) {
    std::vector<std::vector<unsigned char>> blocks;
    for (size_t size : {size_t{8}, size_t{24}, size_t{40}, size_t{100}, size_t{1000}, size_t{4096}, size_t{65536}})
        blocks.emplace_back(size, 0x5A);
    blocks.clear();
#if defined(_WIN32)
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    for (DWORD k = 0; k < count && k < 256; ++k)
        verdict.expect(HeapValidate(heaps[k], 0, nullptr) != 0, "a heap of the process is damaged after OP_CLOSE");
#else
    (void)verdict;
#endif
}

void openWithCount(CheckContext& context, Verdict& verdict, int32_t count) {
    if (!boundAddressSpace()) {
        verdict.setDetail("not run: this build cannot bound the library's allocations");
        return;
    }
    std::mt19937 random(context.seed);
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    rig.host.pinCountAnswer = count;
    rig.findAudioPins();
    const std::vector<float> defaults = inputDefaults(rig);
    rig.open();
    verdict.expect(rig.host.count(w::HOST_PIN_COUNT) == 1, "HOST_PIN_COUNT asked %d times, not once",
                   rig.host.count(w::HOST_PIN_COUNT));
    // Whatever table it kept, the instance goes on working and closes.
    for (int32_t target : {0, 1, 2})
        for (int32_t state : {w::STATE_STREAMING, w::STATE_STOPPED}) rig.pinState(target, state);
    if (!rig.outputs.empty())
        runGuarded(rig, defaults, SignalKind::Noise, random, {16, 256, false}, verdict, "after the open");
    verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
    checkAllocator(verdict);
    rig.report(verdict);
}

template <int32_t kCount>
void hugeCountCheck(CheckContext& context, Verdict& verdict) {
    openWithCount(context, verdict, kCount);
}

}  // namespace

// One check per count, named by it in hex.
#define VORLIX_HUGE_COUNT(count, description) \
    Check { "open.huge-counts." #count, description, hugeCountCheck<count> }
#define VORLIX_WRAPS(count, bytes) \
    VORLIX_HUGE_COUNT(count, "a pin count whose table of " bytes "-byte records wraps 32 bits: no damage, closes")
#define VORLIX_FITS(count, bytes) \
    VORLIX_HUGE_COUNT(count, "the largest pin count whose table of " bytes "-byte records fits 32 bits: closes")

void addHugeCountChecks(std::vector<Check>& checks) {
    const Check counts[] = {
        VORLIX_WRAPS(0x0924924a, "28"),
        VORLIX_WRAPS(0x06666667, "40"),
        VORLIX_WRAPS(0x08000001, "32"),
        VORLIX_HUGE_COUNT(0x10000000, "2^28 pins: a table of 16-byte or larger records wraps 32 bits; no damage, closes"),
        VORLIX_HUGE_COUNT(0x40000000, "2^30 pins: a table of 4-byte or larger records wraps 32 bits; no damage, closes"),
        VORLIX_HUGE_COUNT(0x7fffffff, "2^31 - 1 pins, the largest count there is: no damage, closes"),
        VORLIX_FITS(0x09249249, "28"),
        VORLIX_FITS(0x06666666, "40"),
        VORLIX_FITS(0x07ffffff, "32"),
    };
    checks.insert(checks.end(), std::begin(counts), std::end(counts));
}

#undef VORLIX_FITS
#undef VORLIX_WRAPS
#undef VORLIX_HUGE_COUNT

}  // namespace vorlix_tool
