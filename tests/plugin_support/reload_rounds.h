// Rounds of load, use and free of a plug-in file in one process, as a host
// scans its folders and opens projects, and what they leave behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "process_footprint.h"

namespace plugin_test {

#if defined(VORLIX_SANITIZED)
constexpr int kReloadRounds = 200;  // each load costs the sanitizer runtimes far more
#else
constexpr int kReloadRounds = 3000;
#endif

// A round's shape: which plug-in (0 mono, 1 stereo), whether a second one
// (the stereo one) runs beside it, and whether its audio runs on this thread
// or on a thread started while the file is loaded (which the file then sees
// come and go).
struct RoundShape {
    int plugin;
    bool two;
    bool audioThread;
};
RoundShape roundShape(int round);
constexpr int kRoundShapes = 12;

// Thresholds of at most five significant digits, which a VST3 position
// brings back exactly.
double roundThreshold(int round);

// `audio` on this thread or on one of its own, started and joined here.
void runAudio(bool onThread, const std::function<void()>& audio);

// kReloadRounds rounds of `runRound` (what went wrong, or ""), judged by
// hardening::expectRoundsLeaveNothingBehind against the first round of each
// shape (reload_footprint.h).
void expectRoundsLeaveNothingBehind(const std::string& path, const std::function<std::string(int)>& runRound);

// One round: `path` loaded as a `File`, the plug-ins of the round's shape
// made of `shapes` (mono, stereo) and activated, `drive` (what went wrong, or
// "") run on each with its channel count, all destroyed and the file freed,
// and seen gone; what went wrong, or "".
template <class File, class Plugin, class Shape, class Drive>
std::string loadUseAndFree(const std::string& path, int round, const Shape (&shapes)[2], Drive drive) {
    const RoundShape shape = roundShape(round);
    {
        File file(path);
        if (!file.ok()) return "the file did not load or gave no factory";
        if (!hardening::libraryMapped(path)) return "the file is loaded but cannot be seen loaded";
        std::vector<std::unique_ptr<Plugin>> plugins;
        std::vector<int> channels;
        for (int k = 0; k < (shape.two ? 2 : 1); ++k) {
            const Shape& which = shapes[k == 0 ? shape.plugin : 1];
            plugins.push_back(std::make_unique<Plugin>(file, which));
            channels.push_back(which.channels);
            if (!plugins.back()->ok() || !plugins.back()->activate()) return "no plug-in made and activated";
        }
        std::string failure;
        runAudio(shape.audioThread, [&] {
            for (size_t k = 0; k < plugins.size() && failure.empty(); ++k) {
                failure = drive(*plugins[k], channels[k], round);
            }
        });
        if (!failure.empty()) return failure;
    }
    if (hardening::libraryMapped(path)) return "the file stayed loaded after it was freed";
    return "";
}

}  // namespace plugin_test
