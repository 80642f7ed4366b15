// The threshold between a host's main thread and its audio thread, with no
// lock: the audio thread publishes the threshold it runs at after each
// block, and a state the main thread loads waits here until the next block
// takes it. The main thread sees the waiting state's threshold, else the
// latest block's.
#pragma once

#include <atomic>
#include <cmath>
#include <limits>

#include "threshold_parameter.h"

namespace vorlix_adapter {

class ThresholdHandoff {
public:
    // Shared without a lock on every target (i686 too: a library call in
    // their place would be a runtime the Windows plug-ins do not have).
    static_assert(std::atomic<float>::is_always_lock_free, "the threshold atomics take no lock");

    // Main thread.
    void offer(float threshold) noexcept { pending_.store(threshold, std::memory_order_release); }
    float current() const noexcept {
        const float pending = pending_.load(std::memory_order_acquire);
        return std::isnan(pending) ? published_.load(std::memory_order_relaxed) : pending;
    }

    // Audio thread: the offered threshold, if one waits, into `threshold`.
    // It is published before it leaves the queue, so the main thread never
    // reads the old value in between; one offered meanwhile stays for the
    // next block.
    bool take(float& threshold) noexcept {
        float pending = pending_.load(std::memory_order_acquire);
        if (std::isnan(pending)) return false;
        published_.store(pending, std::memory_order_relaxed);
        pending_.compare_exchange_strong(pending, kNone, std::memory_order_acq_rel);
        threshold = pending;
        return true;
    }
    void publish(float threshold) noexcept { published_.store(threshold, std::memory_order_relaxed); }

private:
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    std::atomic<float> published_{kThresholdDefault};
    std::atomic<float> pending_{kNone};
};

}  // namespace vorlix_adapter
