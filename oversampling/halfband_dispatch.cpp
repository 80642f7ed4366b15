// The body every Oversampler uses: the best one the machine has, chosen
// while the library is loaded; should a call come first, it chooses then
// and stores the choice for every later call. Threads racing there store
// the same value, and no lock is taken either way.
#include <atomic>

#include "cpu_features.h"
#include "halfband_bodies.h"

namespace vorlix_oversampling {

namespace {

#if VORLIX_OVERSAMPLING_X86
HalfbandBody bestBody() { return vorlix::cpuHasAvx2() ? HalfbandBody::Avx2 : HalfbandBody::Sse2; }
#else
HalfbandBody bestBody() { return HalfbandBody::Scalar; }
#endif

// Constant-initialised (null before any code of the library runs), so it
// needs no guard.
std::atomic<const HalfbandRuns*> chosenRuns{nullptr};

const HalfbandRuns* chooseRuns() {
    const HalfbandRuns* runs = halfbandRunsOf(bestBody());
    chosenRuns.store(runs, std::memory_order_relaxed);
    return runs;
}

// While the library is loaded, so that no call of the host asks the processor.
[[maybe_unused]] const HalfbandRuns* const chosenAtLoad = chooseRuns();

}  // namespace

const char* halfbandBodyName(HalfbandBody body) {
    switch (body) {
        case HalfbandBody::Scalar: return "scalar";
        case HalfbandBody::Sse2: return "sse2";
        case HalfbandBody::Avx2: return "avx2";
    }
    return "unknown";
}

bool halfbandBodyAvailable(HalfbandBody body) { return halfbandRunsOf(body) != nullptr; }

HalfbandBody shippedHalfbandBody() { return bestBody(); }

const HalfbandRuns* halfbandRunsOf(HalfbandBody body) {
    switch (body) {
        case HalfbandBody::Scalar: return halfbandRunsScalar();
#if VORLIX_OVERSAMPLING_X86
        case HalfbandBody::Sse2: return halfbandRunsSse2();
        case HalfbandBody::Avx2: return vorlix::cpuHasAvx2() ? halfbandRunsAvx2() : nullptr;
#else
        case HalfbandBody::Sse2:
        case HalfbandBody::Avx2: return nullptr;
#endif
    }
    return nullptr;
}

const HalfbandRuns& chosenHalfbandRuns() {
    const HalfbandRuns* runs = chosenRuns.load(std::memory_order_relaxed);
    return runs != nullptr ? *runs : *chooseRuns();
}

bool useHalfbandBody(HalfbandBody body) {
    const HalfbandRuns* runs = halfbandRunsOf(body);
    if (runs == nullptr) return false;
    chosenRuns.store(runs, std::memory_order_relaxed);
    return true;
}

}  // namespace vorlix_oversampling
