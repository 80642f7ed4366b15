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

#include <memory>
#include <string>
#include <vector>

#include "process_footprint.h"
#include "reload_rounds.h"
#include "vst3_test_host.h"

namespace vst3_test {
namespace {

using hardening::libraryMapped;
using plugin_test::roundShape;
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

std::string runRound(const std::string& path, int round) {
    const plugin_test::RoundShape shape = roundShape(round);
    {
        Vst3File file(path);
        if (!file.ok()) return "the binary did not load, enter or give its factory";
        if (!libraryMapped(path)) return "the binary is loaded but cannot be seen loaded";
        std::vector<std::unique_ptr<Plugin>> plugins;
        std::vector<int> channels;
        for (int k = 0; k < (shape.two ? 2 : 1); ++k) {
            const ClassShape& which = kClasses[k == 0 ? shape.plugin : 1];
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
        plugin_test::runAudio(shape.audioThread, audio);
        if (!failure.empty()) return failure;
    }
    if (libraryMapped(path)) return "the binary stayed loaded after it was freed";
    return "";
}

TEST(Vst3Reload, ThousandsOfRoundsLeaveNothingBehind) {
    const std::string path = VORLIX_VST3_BINARY;
    plugin_test::expectRoundsLeaveNothingBehind(path, [&](int round) { return runRound(path, round); });
}

}  // namespace
}  // namespace vst3_test
