/*
 * Derives each round's plug-ins, thread and threshold from its number alone, so a failing round
 * can be repeated.
 */
#include "reload_rounds.h"

#include <thread>

#include "reload_footprint.h"

namespace plugin_test {

// The pattern repeats after 12 rounds (kRoundShapes); round 7 gives stereo, two plug-ins, a
// separate thread.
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
    hardening::expectRoundsLeaveNothingBehind(path, kReloadRounds, kRoundShapes, runRound);
}

}  // namespace plugin_test
