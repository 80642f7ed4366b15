// A host loads a plug-in file when it scans its folders and again for every
// project that uses it, and frees it when none of its plug-ins is left.
// Thousands of rounds of load, make, activate, process, deactivate, destroy
// and free in one process, some with the audio on a thread of its own and
// some with two plug-ins at once: every round gives the module's samples,
// the file is really gone after each free, and the process holds no more
// memory (natively no more mappings, on Windows no fewer free TLS and FLS
// indices) than after the first rounds. A Windows build of the file that
// linked the C++ runtime would take a TLS index and heap on every load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clap_test_host.h"
#include "process_footprint.h"
#include "reload_rounds.h"

namespace clap_test {
namespace {

using hardening::libraryMapped;
using plugin_test::roundShape;
using plugin_test::roundThreshold;

// Two blocks, the threshold changed inside the second; what went wrong, or "".
std::string drive(Plugin& plugin, int channels, int round) {
    Buffers first(channels, 64);
    if (plugin.process(first.inputs(), first.outputs(), 64) != CLAP_PROCESS_CONTINUE) return "process refused";
    Buffers second(channels, 64);
    EventList events;
    events.add(20, roundThreshold(round));
    plugin.process(second.inputs(), second.outputs(), 64, &events);
    const auto want = static_cast<float>(roundThreshold(round));
    for (size_t c = 0; c < second.in.size(); ++c) {
        if (firstDifference(first.out[c], moduleOutput(first.in[c], 0.5f)) != -1)
            return "channel " + std::to_string(c) + ": wrong samples in the first block";
        std::vector<float> expected = moduleOutput({second.in[c].begin(), second.in[c].begin() + 20}, 0.5f);
        const std::vector<float> rest = moduleOutput({second.in[c].begin() + 20, second.in[c].end()}, want);
        expected.insert(expected.end(), rest.begin(), rest.end());
        if (firstDifference(second.out[c], expected) != -1)
            return "channel " + std::to_string(c) + ": wrong samples after the change";
    }
    return "";
}

std::string runRound(const std::string& path, int round) {
    const plugin_test::RoundShape shape = roundShape(round);
    {
        ClapFile file(path);
        if (!file.ok()) return "the file did not load";
        if (!libraryMapped(path)) return "the file is loaded but cannot be seen loaded";
        std::vector<std::unique_ptr<Plugin>> plugins;
        std::vector<int> channels;
        for (int k = 0; k < (shape.two ? 2 : 1); ++k) {
            const PluginShape& which = kPlugins[k == 0 ? shape.plugin : 1];
            plugins.push_back(std::make_unique<Plugin>(file, which));
            channels.push_back(which.channels);
            if (!plugins.back()->ok() || !plugins.back()->activate()) return "no plug-in made and activated";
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
    if (libraryMapped(path)) return "the file stayed loaded after it was freed";
    return "";
}

TEST(ClapReload, ThousandsOfRoundsLeaveNothingBehind) {
    const std::string path = VORLIX_CLAP_FILE;
    plugin_test::expectRoundsLeaveNothingBehind(path, [&](int round) { return runRound(path, round); });
}

}  // namespace
}  // namespace clap_test
