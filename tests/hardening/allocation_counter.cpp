/*
 * Replaces the process's operator new and delete, and malloc and free where VORLIX_COUNT_MALLOC is
 * set, to tally heap calls and to make a chosen library allocation fail. Each operator new passes
 * its return address to allocate, which compares it with the code range set by watchLibraryAt and
 * puts a header with the verdict before the block; release reads that header back. The counters,
 * the range and the failure countdown are process-wide atomics. Until watchLibraryAt has succeeded
 * nothing counts as the library's, so it must come before library tallies or failures are relied
 * on.
 */
#include "allocation_counter.h"

#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if VORLIX_COUNT_MALLOC
// glibc's own entry points, which the malloc replacements below forward to
// and operator new uses directly, so that the malloc tally holds direct
// calls only.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
// Used by allocate and release, so operator new and delete do not show up in the malloc tally.
#define RAW_MALLOC __libc_malloc
#define RAW_FREE __libc_free
#else
#define RAW_MALLOC std::malloc
#define RAW_FREE std::free
#endif

namespace hardening {

namespace {

// Both ends at zero form an empty range, which no return address falls into.
std::atomic<uintptr_t> libraryLow{0};
std::atomic<uintptr_t> libraryHigh{0};

std::atomic<int64_t> libraryNews{0};
std::atomic<int64_t> libraryDeletes{0};
std::atomic<int64_t> libraryBytesHeld{0};
std::atomic<int64_t> libraryMallocs{0};
std::atomic<int64_t> libraryFrees{0};
std::atomic<int64_t> allNews{0};
std::atomic<int64_t> allMallocs{0};

// Library allocations still to succeed before one fails; negative means none will.
std::atomic<int64_t> failCountdown{-1};
std::atomic<bool> failureDelivered{false};

bool fromLibrary(const void* returnAddress) {
    const auto a = reinterpret_cast<uintptr_t>(returnAddress);
    return a >= libraryLow.load() && a < libraryHigh.load();
}

// True when this library allocation is the one chosen to fail.
bool failThisOne() {
    // With 2 set, the first two library allocations find 2 and 1 and pass; the third finds 0 and
    // fails. That leaves -1, so just one failure is delivered and later allocations succeed again.
    int64_t left = failCountdown.load();
    if (left < 0) return false;
    failCountdown.store(left - 1);
    if (left > 0) return false;
    failureDelivered.store(true);
    return true;
}

// Each block carries a header in front of the caller's bytes: its size, the
// distance back to the start of the allocation, and the library mark.
struct Header {
    uint64_t size;
    // 16 for plain blocks, or the alignment when that is larger; release needs it to find the
    // start of the allocation.
    uint32_t offset;
    uint32_t mark;
};
constexpr uint32_t kHostBlock = 0x484f5354u;     // "HOST"
constexpr uint32_t kLibraryBlock = 0x4c494252u;  // "LIBR"
static_assert(sizeof(Header) == 16, "header keeps 16-byte alignment");

void* allocate(size_t size, size_t alignment, const void* caller) {
    // Counted before the outcome is known, so refused allocations are in allNews but not in
    // libraryNews.
    allNews.fetch_add(1);
    const bool library = fromLibrary(caller);
    // The origin is tested first, so allocations from elsewhere do not use up the countdown.
    if (library && failThisOne()) return nullptr;
    // The caller's bytes start at a multiple of the alignment, with the header in the 16 bytes
    // just before them: for alignment 64 they start at 64 and the header fills 48 to 63.
    const size_t offset = alignment > sizeof(Header) ? alignment : sizeof(Header);
    // An empty request still gets one byte, so its pointer lies inside the block; the header keeps
    // the size asked, 0.
    size_t total = offset + (size == 0 ? 1 : size);
    void* base = nullptr;
    if (alignment > alignof(std::max_align_t)) {
        // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 make 164, rounded up
        // to 192.
        total = (total + alignment - 1) / alignment * alignment;
        base = std::aligned_alloc(alignment, total);  // not a counted call
    } else {
        base = RAW_MALLOC(total);
    }
    if (base == nullptr) return nullptr;
    auto* user = static_cast<unsigned char*>(base) + offset;
    Header header{size, static_cast<uint32_t>(offset), library ? kLibraryBlock : kHostBlock};
    std::memcpy(user - sizeof(Header), &header, sizeof header);
    if (library) {
        libraryNews.fetch_add(1);
        libraryBytesHeld.fetch_add(static_cast<int64_t>(size));
    }
    return user;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    auto* user = static_cast<unsigned char*>(pointer);
    Header header;
    std::memcpy(&header, user - sizeof(Header), sizeof header);
    // Checked before the offset is used, since a foreign pointer has no header to trust.
    if (header.mark != kLibraryBlock && header.mark != kHostBlock) std::abort();  // not ours
    // The mark decides, not who calls delete, so a library block freed by the host still leaves
    // the library's bytes held.
    if (header.mark == kLibraryBlock) {
        libraryDeletes.fetch_add(1);
        libraryBytesHeld.fetch_sub(static_cast<int64_t>(header.size));
    }
    // With the mark cleared, releasing the same block again aborts as long as these bytes are
    // unchanged.
    header.mark = 0;
    std::memcpy(user - sizeof(Header), &header, sizeof header);
    RAW_FREE(user - header.offset);
}

void* allocateOrThrow(size_t size, size_t alignment, const void* caller) {
    void* p = allocate(size, alignment, caller);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

struct Range {
    uintptr_t target;
    uintptr_t low;
    uintptr_t high;
};

// Callback for dl_iterate_phdr: 0 moves on to the next image, 1 ends the walk with the range
// filled in.
int findImage(dl_phdr_info* info, size_t, void* data) {
    auto* range = static_cast<Range*>(data);
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    bool contains = false;
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const auto& segment = info->dlpi_phdr[k];
        // Return addresses lie in code, so only loaded, executable segments count.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        const uintptr_t end = start + segment.p_memsz;
        if (range->target >= start && range->target < end) contains = true;
        // The range spans from the lowest to the highest executable segment of the image,
        // including any gap between them.
        if (start < low) low = start;
        if (end > high) high = end;
    }
    if (!contains) return 0;
    range->low = low;
    range->high = high;
    return 1;
}

}  // namespace

// The address must be of code, such as a function; a variable's lies outside the executable
// segments. On false the earlier range stays in force.
bool watchLibraryAt(const void* address) {
    Range range{reinterpret_cast<uintptr_t>(address), 0, 0};
    if (dl_iterate_phdr(findImage, &range) == 0) return false;
    libraryLow.store(range.low);
    libraryHigh.store(range.high);
    return true;
}

HeapTally heapTally() {
    HeapTally t;
    t.libraryNews = libraryNews.load();
    t.libraryDeletes = libraryDeletes.load();
    t.libraryBytesHeld = libraryBytesHeld.load();
    t.libraryMallocs = libraryMallocs.load();
    t.libraryFrees = libraryFrees.load();
    t.allNews = allNews.load();
    t.allMallocs = allMallocs.load();
    return t;
}

// Only the tallies go to zero; the watched range and the failure countdown stay as they are.
void resetHeapTally() {
    libraryNews.store(0);
    libraryDeletes.store(0);
    libraryBytesHeld.store(0);
    libraryMallocs.store(0);
    libraryFrees.store(0);
    allNews.store(0);
    allMallocs.store(0);
}

// Setting the countdown also clears the record of a delivered failure, so read
// libraryAllocationFailed before disarming with -1.
void failLibraryAllocationAfter(int64_t succeeding) {
    failureDelivered.store(false);
    failCountdown.store(succeeding);
}

bool libraryAllocationFailed() { return failureDelivered.load(); }

bool mallocCounted() { return VORLIX_COUNT_MALLOC != 0; }

// Called from the malloc replacements below.
void noteMalloc(const void* caller) {
    allMallocs.fetch_add(1);
    if (fromLibrary(caller)) libraryMallocs.fetch_add(1);
}
void noteFree(const void* caller) {
    if (fromLibrary(caller)) libraryFrees.fetch_add(1);
}

}  // namespace hardening

// ------------------------------------------------ global operator new/delete --

#define CALLER __builtin_return_address(0)
using hardening::allocate;
using hardening::allocateOrThrow;
using hardening::release;
namespace {
constexpr size_t kPlain = alignof(std::max_align_t);
}

// CALLER has to be expanded in the operator itself: one function deeper it would give an address
// in this file instead of the one that called new.
void* operator new(size_t n) { return allocateOrThrow(n, kPlain, CALLER); }
void* operator new[](size_t n) { return allocateOrThrow(n, kPlain, CALLER); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n, kPlain, CALLER); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n, kPlain, CALLER); }
void* operator new(size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<size_t>(a), CALLER); }
void* operator new[](size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<size_t>(a), CALLER); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<size_t>(a), CALLER);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<size_t>(a), CALLER);
}

// The forms of delete can all share release, because size and offset come from the header and not
// from the arguments.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

// ------------------------------------------------------------ malloc family --

#if VORLIX_COUNT_MALLOC
// Never inlined, so that the return address is always the real caller's.
extern "C" __attribute__((noinline)) void* malloc(size_t n) noexcept {
    hardening::noteMalloc(CALLER);
    return __libc_malloc(n);
}
extern "C" __attribute__((noinline)) void* calloc(size_t n, size_t size) noexcept {
    hardening::noteMalloc(CALLER);
    return __libc_calloc(n, size);
}
extern "C" __attribute__((noinline)) void* realloc(void* p, size_t n) noexcept {
    hardening::noteMalloc(CALLER);
    return __libc_realloc(p, n);
}
extern "C" __attribute__((noinline)) void free(void* p) noexcept {
    hardening::noteFree(CALLER);
    __libc_free(p);
}
#endif
