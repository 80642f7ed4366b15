// vorlix-host synth OUT: a test signal for a first listen, written with
// libsndfile: a sine whose level rises steadily from quiet to --peak, then
// silence.
#include <cmath>
#include <cstdio>

#include "audio_file.h"
#include "commands.h"
#include "file_types.h"
#include "options.h"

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
    if (!(seconds > 0.0) || silence < 0.0 || !(frequency > 0.0))
        throw UsageError("synth wants positive --seconds and --freq and no negative --silence");
    if (seconds + silence > 3600.0) throw UsageError("--seconds and --silence together must be at most 3600");

    Audio audio;
    audio.channels = 1;
    audio.rate = static_cast<int>(rate);
    audio.format = outputFormat(outPath, options.text("format"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, audio.rate);
    const auto tone = static_cast<int64_t>(seconds * static_cast<double>(rate));
    audio.frames = tone + static_cast<int64_t>(silence * static_cast<double>(rate));
    audio.samples.assign(static_cast<size_t>(audio.frames), 0.0f);
    const double pi = std::acos(-1.0);
    for (int64_t k = 0; k < tone; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(rate);
        const double amplitude = start + (peak - start) * t / seconds;
        audio.samples[static_cast<size_t>(k)] = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * t));
    }
    writeAudio(outPath, audio);
    return 0;
}

}  // namespace vorlix_tool
