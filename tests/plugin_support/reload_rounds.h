// Rounds of load, use and free of a plug-in file in one process, as a host
// scans its folders and opens projects, and what they leave behind.
#pragma once

#include <functional>
#include <string>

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

// kReloadRounds rounds of `runRound` (what went wrong, or ""), with `path`
// not loaded before the first; the process holds no more memory (natively no
// more mappings, on Windows no fewer free TLS and FLS indices) after the last
// than after the first round of each shape. Fails the running test if not.
void expectRoundsLeaveNothingBehind(const std::string& path, const std::function<std::string(int)>& runRound);

}  // namespace plugin_test
