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

#include <string>

#include "reload_rounds.h"
#include "vst3_test.h"

namespace vst3_test {
namespace {

using plugin_test::roundThreshold;

// Two blocks, an automation point inside the second; what went wrong, or "".
std::string drive(Plugin& plugin, int channels, int round) {
    Buffers first(channels, 64);
    if (plugin.process(first.inputs(), first.outputs(), 64) != kOk) return "process refused";
    Buffers second(channels, 64);
    ParameterChanges changes;
    changes.add(20, positionOf(roundThreshold(round)));
    plugin.process(second.inputs(), second.outputs(), 64, &changes);
    const auto want = static_cast<float>(roundThreshold(round));
    for (size_t c = 0; c < second.in.size(); ++c) {
        if (firstDifference(first.out[c], moduleOutput(first.in[c], 0.5f)) != -1)
            return "channel " + std::to_string(c) + ": wrong samples in the first block";
        if (firstDifference(second.out[c], moduleOutput(second.in[c], {{0, 20, 0.5f}, {20, 64, want}})) != -1)
            return "channel " + std::to_string(c) + ": wrong samples after the point";
    }
    return "";
}

TEST(Vst3Reload, ThousandsOfRoundsLeaveNothingBehind) {
    const std::string path = VORLIX_VST3_BINARY;
    plugin_test::expectRoundsLeaveNothingBehind(
        path, [&](int round) { return plugin_test::loadUseAndFree<Vst3File, Plugin>(path, round, kClasses, drive); });
}

}  // namespace
}  // namespace vst3_test
