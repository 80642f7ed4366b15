// A host loads a plug-in's binary when it scans its folders and again for
// every project that uses it, and frees it when none of its instances is
// left. Thousands of rounds of load, module entry, factory, instance, setup,
// process, teardown, module exit and free in one process, some with the
// audio on a thread of its own and some with two instances at once: every
// round gives the module's samples, the binary is really gone after each
// free, and the process holds no more memory (natively no more mappings, on
// Windows no fewer free TLS and FLS indices) than after the first rounds. A
// Windows build that linked the C++ runtime would take a TLS index and heap
// on every load.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process_footprint.h"
#include "vst3_test_host.h"

namespace vst3_test {
namespace {

using hardening::libraryMapped;
using hardening::ProcessFootprint;
using hardening::processFootprint;

#if defined(VORLIX_SANITIZED)
constexpr int kRounds = 200;  // each load costs the sanitizer runtimes far more
#else
constexpr int kRounds = 3000;
#endif

// Memory the rounds may leave for good, over all rounds after the first of
// each shape: a leak of a few bytes per round exceeds it.
#if defined(_WIN32)
constexpr int64_t kMemoryBound = 256 * 1024;  // private bytes, page-granular
#else
constexpr int64_t kMemoryBound = 16 * 1024;  // bytes of C heap in use
#endif

// A round's shape: which class, whether a second instance runs beside it,
// and whether its audio runs on this thread or on a thread started while
// the binary is loaded (which the binary then sees come and go).
struct Shape {
    const ClassShape& plugin;
    bool two;
    bool audioThread;
};
Shape shapeOf(int round) { return {kClasses[round % 2], round % 4 >= 2, round % 3 == 1}; }
constexpr int kShapes = 12;

// Thresholds of at most five significant digits, which a position brings
// back exactly.
double thresholdOf(int round) { return 0.05 + static_cast<double>(round % 37) * 0.125; }

// Two blocks, an automation point inside the second; what went wrong, or "".
std::string drive(Plugin& plugin, int channels, int round) {
    Buffers first(channels, 64);
    if (plugin.process(first.inputs(), first.outputs(), 64) != kOk) return "process refused";
    Buffers second(channels, 64);
    ParameterChanges changes;
    changes.add(20, positionOf(thresholdOf(round)));
    plugin.process(second.inputs(), second.outputs(), 64, &changes);
    const auto want = static_cast<float>(thresholdOf(round));
    for (size_t c = 0; c < second.in.size(); ++c) {
        if (firstDifference(first.out[c], moduleOutput(first.in[c], 0.5f)) != -1)
            return "channel " + std::to_string(c) + ": wrong samples in the first block";
        if (firstDifference(second.out[c], moduleOutput(second.in[c], {{0, 20, 0.5f}, {20, 64, want}})) != -1)
            return "channel " + std::to_string(c) + ": wrong samples after the point";
    }
    return "";
}

std::string runRound(const std::string& path, int round) {
    const Shape shape = shapeOf(round);
    {
        Vst3File file(path);
        if (!file.ok()) return "the binary did not load, enter or give its factory";
        if (!libraryMapped(path)) return "the binary is loaded but cannot be seen loaded";
        std::vector<std::unique_ptr<Plugin>> plugins;
        std::vector<int> channels;
        for (int k = 0; k < (shape.two ? 2 : 1); ++k) {
            const ClassShape& which = k == 0 ? shape.plugin : kClasses[1];
            plugins.push_back(std::make_unique<Plugin>(file, which));
            channels.push_back(which.channels);
            if (!plugins.back()->ok() || !plugins.back()->activate()) return "no instance made and activated";
        }
        std::string failure;
        auto audio = [&] {
            for (size_t k = 0; k < plugins.size() && failure.empty(); ++k) {
                failure = drive(*plugins[k], channels[k], round);
            }
        };
        if (shape.audioThread) {
            std::thread worker(audio);
            worker.join();
        } else {
            audio();
        }
        if (!failure.empty()) return failure;
    }
    if (libraryMapped(path)) return "the binary stayed loaded after it was freed";
    return "";
}

void report(const char* when, const ProcessFootprint& f) {
    std::cout << "  " << when << ": memory " << f.memoryBytes << " bytes, mappings " << f.mappings
              << ", free TLS indices " << f.freeTlsSlots << ", free FLS indices " << f.freeFlsSlots << "\n";
}

TEST(Vst3Reload, ThousandsOfRoundsLeaveNothingBehind) {
    const std::string path = VORLIX_VST3_BINARY;
    ASSERT_FALSE(libraryMapped(path)) << "the binary is loaded before the first round";
    ProcessFootprint first;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(runRound(path, round), "") << "round " << round;
        if (round + 1 == kShapes) first = processFootprint();
        // An index taken per load ends the process about a thousand loads
        // in: say so well before.
        if (round > kShapes && round % 100 == 0) {
            const ProcessFootprint now = processFootprint();
            ASSERT_EQ(now.freeTlsSlots, first.freeTlsSlots) << "TLS indices taken by round " << round;
            ASSERT_EQ(now.freeFlsSlots, first.freeFlsSlots) << "FLS indices taken by round " << round;
        }
    }
    const ProcessFootprint last = processFootprint();
    std::cout << kRounds << " rounds of load, use and free of " << path << ":\n";
    report("after the first round of each shape", first);
    report("after the last round", last);
#if !defined(VORLIX_SANITIZED)  // the sanitizers hold freed memory and mappings back on purpose
    EXPECT_LE(last.memoryBytes - first.memoryBytes, kMemoryBound);
    EXPECT_EQ(last.mappings, first.mappings);
#endif
    EXPECT_EQ(last.freeTlsSlots, first.freeTlsSlots);
    EXPECT_EQ(last.freeFlsSlots, first.freeFlsSlots);
}

}  // namespace
}  // namespace vst3_test
