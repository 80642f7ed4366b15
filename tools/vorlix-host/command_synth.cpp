// vorlix-host synth OUT: a test signal for a first listen, written with
// libsndfile: a sine whose level rises steadily from quiet to --peak, then
// silence.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio_writer.h"
#include "commands.h"
#include "file_types.h"
#include "options.h"
#include "output_target.h"

#include <sndfile.h>

namespace vorlix_tool {

int runSynth(const Options& options) {
    if (options.positional().size() != 1) throw UsageError("synth wants OUT");
    const std::string outPath = options.positional()[0];
    const double seconds = options.number("seconds", 3.0);
    const double silence = options.number("silence", 1.0);
    const int64_t rate = options.integer("rate", 44100, 1, 1000000);
    const double frequency = options.number("freq", 110.0);
    const double peak = options.number("peak", 0.9);
    const double start = options.number("start", 0.02);
    // The negated comparisons refuse NaN along with zero and negative values.
    if (!(seconds > 0.0) || silence < 0.0 || !(frequency > 0.0))
        throw UsageError("synth wants positive --seconds and --freq and no negative --silence");
    if (seconds + silence > 3600.0) throw UsageError("--seconds and --silence together must be at most 3600");

    const int fileRate = static_cast<int>(rate);
    OutputTarget target(outPath);
    const int format =
        outputFormat(outPath, options.text("format"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, fileRate, target.isStream());
    // Each length is cut to whole frames on its own before they are added. The defaults give
    // 132300 frames of sine and 44100 of silence, 176400 in all, written as two blocks of 65536
    // and one of 45328.
    const auto tone = static_cast<int64_t>(seconds * static_cast<double>(rate));
    const int64_t frames = tone + static_cast<int64_t>(silence * static_cast<double>(rate));
    AudioWriter output(target, format, 1, fileRate, frames);
    const double pi = std::acos(-1.0);
    std::vector<float> block(65536);
    for (int64_t at = 0; at < frames;) {
        const int64_t count = std::min<int64_t>(static_cast<int64_t>(block.size()), frames - at);
        for (int64_t k = 0; k < count; ++k) {
            const int64_t n = at + k;
            float& sample = block[static_cast<size_t>(k)];
            // The buffer is reused for each block, so samples past the sine must be cleared or
            // they would repeat the block before.
            sample = 0.0f;
            if (n >= tone) continue;
            // Time comes from the frame's place in the whole file, not in the block, so phase and
            // level run on without a jump where blocks meet.
            const double t = static_cast<double>(n) / static_cast<double>(rate);
            // A straight line from `start` to `peak`: with the defaults, t = 1.5 gives 0.02 + 0.88
            // * 0.5 = 0.46. The last frame of the sine lies just before `seconds`, so the level
            // stops slightly short of the peak.
            const double amplitude = start + (peak - start) * t / seconds;
            sample = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * t));
        }
        output.write(block.data(), count);
        at += count;
    }
    output.finish();
    return 0;
}

}  // namespace vorlix_tool
