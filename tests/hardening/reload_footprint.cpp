#include "reload_footprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>

#include "process_footprint.h"

namespace hardening {

namespace {

// Memory the rounds may leave for good, summed over all rounds after the
// warm-up: a leak of even a few bytes per round exceeds it. (The runtime the
// DLL once linked lost about 4.4 KB per load.)
#if defined(_WIN32)
constexpr int64_t kMemoryBound = 256 * 1024;  // private bytes, page-granular
#else
constexpr int64_t kMemoryBound = 16 * 1024;  // bytes of C heap in use
#endif

void report(const char* when, const ProcessFootprint& f) {
    std::cout << "  " << when << ": memory " << f.memoryBytes << " bytes, mappings " << f.mappings
              << ", free TLS indices " << f.freeTlsSlots << ", free FLS indices " << f.freeFlsSlots << "\n";
}

// The rounds themselves, apart so that a fatal failure ends them alone.
void runRounds(const std::string& path, int rounds, int warmUpRounds,
               const std::function<std::string(int)>& runRound, ProcessFootprint& first) {
    ASSERT_FALSE(libraryMapped(path)) << "the library is loaded before the first round";
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(runRound(round), "") << "round " << round;
        if (round + 1 == warmUpRounds) first = processFootprint();
        // A library that takes an index per load ends the process once they
        // run out, about a thousand loads in: say so well before.
        if (round > warmUpRounds && round % 100 == 0) {
            const ProcessFootprint now = processFootprint();
            ASSERT_EQ(now.freeTlsSlots, first.freeTlsSlots) << "TLS indices taken by round " << round;
            ASSERT_EQ(now.freeFlsSlots, first.freeFlsSlots) << "FLS indices taken by round " << round;
        }
    }
}

}  // namespace

void expectRoundsLeaveNothingBehind(const std::string& path, int rounds, int warmUpRounds,
                                    const std::function<std::string(int)>& runRound) {
    ProcessFootprint first;
    runRounds(path, rounds, warmUpRounds, runRound, first);
    if (::testing::Test::HasFatalFailure()) return;
    const ProcessFootprint last = processFootprint();
    std::cout << rounds << " rounds of load, use and free of " << path << ":\n";
    report("after the warm-up rounds", first);
    report("after the last round", last);
#if !defined(VORLIX_SANITIZED)  // the sanitizers hold freed memory and mappings back on purpose
    EXPECT_LE(last.memoryBytes - first.memoryBytes, kMemoryBound);
    EXPECT_EQ(last.mappings, first.mappings);
#endif
    EXPECT_EQ(last.freeTlsSlots, first.freeTlsSlots);
    EXPECT_EQ(last.freeFlsSlots, first.freeFlsSlots);
}

}  // namespace hardening
