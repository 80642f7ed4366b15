// Heap traffic as the test host sees it. The test executable replaces the
// global operator new and delete (and, outside the sanitizer builds, malloc
// and free); the library is loaded into the same process and its calls bind
// to these replacements, so every allocation it makes is counted here.
//
// A call is the library's when its return address lies in the library's
// loaded code; a block keeps that mark until it is freed, whoever frees it.
#pragma once

#include <cstdint>

namespace hardening {

struct HeapTally {
    int64_t libraryNews = 0;       // operator new called from library code
    int64_t libraryDeletes = 0;    // frees of blocks the library allocated
    int64_t libraryBytesHeld = 0;  // bytes of those blocks not yet freed
    int64_t libraryMallocs = 0;    // malloc, calloc, realloc called from library code
    int64_t libraryFrees = 0;      // free called from library code
    int64_t allNews = 0;           // operator new from anywhere in the process
    int64_t allMallocs = 0;        // malloc family from anywhere (when counted)
};

// Watches the loaded image that contains `address`; false if none does.
bool watchLibraryAt(const void* address);

HeapTally heapTally();
void resetHeapTally();

// The next `succeeding` allocations from library code succeed and the one
// after fails: the nothrow forms answer null, the others throw bad_alloc.
// Negative: none fails. Answers whether the failure has been delivered.
void failLibraryAllocationAfter(int64_t succeeding);
bool libraryAllocationFailed();

// Whether malloc and free are counted in this build (not under a sanitizer,
// which brings its own).
bool mallocCounted();

}  // namespace hardening
