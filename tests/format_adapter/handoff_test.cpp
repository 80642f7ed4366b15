// The values between a host's main thread and its audio thread: a state
// offered waits until the next block takes it, whole; the main thread sees
// the waiting state's values until then, the latest block's after, and
// never a mix of two sets of values, while both threads run flat out.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "parameter_handoff.h"

namespace adapter_test {
namespace {

using namespace vorlix_adapter;

// Six values that all tell the same k (below 300000): Mix, Drive and
// Output spell it, the others follow from it, so that a torn set shows.
ParameterValues valuesOfStep(uint32_t k) {
    ParameterValues v;
    v.mix = static_cast<float>(k % 100);
    v.drive = static_cast<float>(k / 100 % 60) - 24.0f;
    v.output = static_cast<float>(k / 6000 % 50) - 36.0f;
    v.threshold = 0.01f + static_cast<float>(k % 900) * 0.01f;
    v.quality = static_cast<float>(k % 4);
    v.bypass = static_cast<float>(k % 2);
    return v;
}

uint32_t stepOf(const ParameterValues& v) {
    return static_cast<uint32_t>(v.mix) + 100 * static_cast<uint32_t>(v.drive + 24.0f) +
           6000 * static_cast<uint32_t>(v.output + 36.0f);
}

bool isWhole(const ParameterValues& v) { return valuesOfStep(stepOf(v)) == v; }

TEST(Handoff, AStateWaitsForTheNextBlockAndIsSeenMeanwhile) {
    ParameterHandoff handoff;
    EXPECT_EQ(handoff.current(), ParameterValues{});
    ParameterValues taken;
    EXPECT_FALSE(handoff.take(taken)) << "nothing offered";

    handoff.offer(valuesOfStep(7));
    EXPECT_EQ(handoff.current(), valuesOfStep(7)) << "waiting";
    handoff.offer(valuesOfStep(8));
    EXPECT_EQ(handoff.current(), valuesOfStep(8)) << "the later offer replaces it";
    ASSERT_TRUE(handoff.take(taken));
    EXPECT_EQ(taken, valuesOfStep(8));
    EXPECT_EQ(handoff.current(), valuesOfStep(8)) << "taken, and published with it";
    EXPECT_FALSE(handoff.take(taken)) << "taken once";

    handoff.publish(valuesOfStep(9));
    EXPECT_EQ(handoff.current(), valuesOfStep(9)) << "the latest block's";
}

// The main thread offers states and reads what it sees; the audio thread
// takes them and publishes values of its own between them. Every set taken
// or seen is whole, the states are taken in the order offered, and the last
// one offered is the one the audio ends up with.
TEST(Handoff, UnderThreadsEverySetIsWholeAndTheLastOfferArrives) {
    ParameterHandoff handoff;
    constexpr uint32_t kOffers = 20000;
    std::atomic<bool> done{false};
    int tornTaken = 0, outOfOrder = 0;
    uint32_t lastTaken = 0;
    std::thread audio([&] {
        for (uint32_t block = 0;; ++block) {
            const bool finished = done.load(std::memory_order_acquire);
            ParameterValues values;
            if (handoff.take(values)) {
                if (!isWhole(values)) ++tornTaken;
                if (stepOf(values) < lastTaken) ++outOfOrder;
                lastTaken = stepOf(values);
            }
            // What the block ran at: steps of the audio's own, past the offers.
            handoff.publish(valuesOfStep(kOffers + 1 + block % 700));
            if (finished) break;
        }
    });
    int tornSeen = 0;
    for (uint32_t k = 1; k <= kOffers; ++k) {
        handoff.offer(valuesOfStep(k));
        if (!isWhole(handoff.current())) ++tornSeen;
        if (handoff.current() != valuesOfStep(k) && stepOf(handoff.current()) <= kOffers) ++tornSeen;
    }
    done.store(true, std::memory_order_release);
    audio.join();
    EXPECT_EQ(tornSeen, 0);
    EXPECT_EQ(tornTaken, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(lastTaken, kOffers);
}

}  // namespace
}  // namespace adapter_test
