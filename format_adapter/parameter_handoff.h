// The parameters between a host's main thread and its audio thread, with no
// lock: the audio thread publishes the values it runs at after each block,
// and a state the main thread loads waits here until the next block takes
// it, whole. The main thread sees the waiting state's values, else the
// latest block's.
//
// Each side's values move under a sequence count (a seqlock): the writer
// makes the count odd, writes, makes it even again. The audio thread never
// waits: it publishes without looking at readers, and takes a waiting state
// only if it read it whole between two equal even counts, else it leaves it
// for the next block. The main thread, which may wait, reads the published
// values again until it has them whole. No fence: each value is stored with
// release and loaded with acquire, so a reader that loads a value of a
// write it should not have seen also sees that write's odd count after it.
#pragma once

#include <atomic>
#include <cstdint>

#include "parameters.h"

namespace vorlix_adapter {

class ParameterHandoff {
public:
    // The defaults published, nothing offered.
    ParameterHandoff() noexcept {
        const ParameterValues defaults;
        for (uint32_t id = 0; id < kParameterCount; ++id) {
            offered_.value[id].store(defaults.get(id), std::memory_order_relaxed);
            published_.value[id].store(defaults.get(id), std::memory_order_relaxed);
        }
    }
    ParameterHandoff(const ParameterHandoff&) = delete;
    ParameterHandoff& operator=(const ParameterHandoff&) = delete;

    // Shared without a lock on every target (i686 too: a library call in
    // their place would be a runtime the Windows plug-ins do not have).
    static_assert(std::atomic<float>::is_always_lock_free, "the values' atomics take no lock");
    static_assert(std::atomic<uint32_t>::is_always_lock_free, "the counts take no lock");

    // Main thread: a state for the next block. One offered before the last
    // was taken replaces it.
    void offer(const ParameterValues& values) noexcept { write(offered_, offeredCount_, values); }
    // Main thread (or any but the audio thread): the values waiting, else
    // the latest block's.
    ParameterValues current() const noexcept {
        const uint32_t offered = offeredCount_.load(std::memory_order_relaxed);
        if (taken_.load(std::memory_order_acquire) != offered) return copyOf(offered_);  // the main thread's own
        ParameterValues values;
        for (;;) {
            const uint32_t before = publishedCount_.load(std::memory_order_acquire);
            values = copyOf(published_);
            if ((before & 1u) == 0 && publishedCount_.load(std::memory_order_relaxed) == before) return values;
        }
    }

    // Audio thread: the offered state, if one waits and could be read whole,
    // into `values`. It is published before it leaves the queue, so the main
    // thread never reads the old values in between.
    bool take(ParameterValues& values) noexcept {
        const uint32_t count = offeredCount_.load(std::memory_order_acquire);
        if (count == taken_.load(std::memory_order_relaxed) || (count & 1u) != 0) return false;
        const ParameterValues read = copyOf(offered_);
        if (offeredCount_.load(std::memory_order_relaxed) != count) return false;  // being replaced: next block
        publish(read);
        taken_.store(count, std::memory_order_release);
        values = read;
        return true;
    }
    // Audio thread: the values the latest block ran at.
    void publish(const ParameterValues& values) noexcept { write(published_, publishedCount_, values); }

private:
    struct Slots {
        std::atomic<float> value[kParameterCount];
    };

    static void write(Slots& slots, std::atomic<uint32_t>& count, const ParameterValues& values) noexcept {
        const uint32_t before = count.load(std::memory_order_relaxed);
        count.store(before + 1, std::memory_order_relaxed);
        for (uint32_t id = 0; id < kParameterCount; ++id) slots.value[id].store(values.get(id), std::memory_order_release);
        count.store(before + 2, std::memory_order_release);
    }

    static ParameterValues copyOf(const Slots& slots) noexcept {
        ParameterValues values;
        for (uint32_t id = 0; id < kParameterCount; ++id) {
            values.set(id, static_cast<double>(slots.value[id].load(std::memory_order_acquire)));
        }
        return values;
    }

    Slots offered_;
    Slots published_;
    std::atomic<uint32_t> offeredCount_{0};
    std::atomic<uint32_t> taken_{0};  // the offered count last taken
    std::atomic<uint32_t> publishedCount_{0};
};

}  // namespace vorlix_adapter
