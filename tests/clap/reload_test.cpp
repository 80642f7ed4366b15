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

#include <string>

#include "clap_test.h"
#include "reload_rounds.h"

namespace clap_test {
namespace {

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
        if (firstDifference(second.out[c], moduleOutput(second.in[c], {{0, 20, 0.5f}, {20, 64, want}})) != -1)
            return "channel " + std::to_string(c) + ": wrong samples after the change";
    }
    return "";
}

TEST(ClapReload, ThousandsOfRoundsLeaveNothingBehind) {
    const std::string path = VORLIX_CLAP_FILE;
    plugin_test::expectRoundsLeaveNothingBehind(
        path, [&](int round) { return plugin_test::loadUseAndFree<ClapFile, Plugin>(path, round, kPlugins, drive); });
}

}  // namespace
}  // namespace clap_test
