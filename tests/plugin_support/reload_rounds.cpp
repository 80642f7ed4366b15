#include "reload_rounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <thread>

#include "process_footprint.h"

namespace plugin_test {

namespace {

using hardening::ProcessFootprint;
using hardening::processFootprint;

// Memory the rounds may leave for good, over all rounds after the first of
// each shape: a leak of a few bytes per round exceeds it.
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
void runRounds(const std::string& path, const std::function<std::string(int)>& runRound, ProcessFootprint& first) {
    ASSERT_FALSE(hardening::libraryMapped(path)) << "the file is loaded before the first round";
    for (int round = 0; round < kReloadRounds; ++round) {
        ASSERT_EQ(runRound(round), "") << "round " << round;
        if (round + 1 == kRoundShapes) first = processFootprint();
        // An index taken per load ends the process about a thousand loads
        // in: say so well before.
        if (round > kRoundShapes && round % 100 == 0) {
            const ProcessFootprint now = processFootprint();
            ASSERT_EQ(now.freeTlsSlots, first.freeTlsSlots) << "TLS indices taken by round " << round;
            ASSERT_EQ(now.freeFlsSlots, first.freeFlsSlots) << "FLS indices taken by round " << round;
        }
    }
}

}  // namespace

RoundShape roundShape(int round) { return {round % 2, round % 4 >= 2, round % 3 == 1}; }

double roundThreshold(int round) { return 0.05 + static_cast<double>(round % 37) * 0.125; }

void runAudio(bool onThread, const std::function<void()>& audio) {
    if (onThread) {
        std::thread worker(audio);
        worker.join();
    } else {
        audio();
    }
}

void expectRoundsLeaveNothingBehind(const std::string& path, const std::function<std::string(int)>& runRound) {
    ProcessFootprint first;
    runRounds(path, runRound, first);
    if (::testing::Test::HasFatalFailure()) return;
    const ProcessFootprint last = processFootprint();
    std::cout << kReloadRounds << " rounds of load, use and free of " << path << ":\n";
    report("after the first round of each shape", first);
    report("after the last round", last);
#if !defined(VORLIX_SANITIZED)  // the sanitizers hold freed memory and mappings back on purpose
    EXPECT_LE(last.memoryBytes - first.memoryBytes, kMemoryBound);
    EXPECT_EQ(last.mappings, first.mappings);
#endif
    EXPECT_EQ(last.freeTlsSlots, first.freeTlsSlots);
    EXPECT_EQ(last.freeFlsSlots, first.freeFlsSlots);
}

}  // namespace plugin_test
