// vorlix-host synth OUT: a test signal for a first listen, written with
// libsndfile: a sine whose level rises steadily from quiet to --peak, then
// silence.
#include <cmath>
#include <cstdio>

#include "audio_file.h"
#include "commands.h"
#include "options.h"

#include <sndfile.h>

namespace vorlix_tool {

int runSynth(int argc, char** argv) {
    const Options options(argc, argv, 2,
                          {{"seconds", true}, {"silence", true}, {"rate", true}, {"freq", true}, {"peak", true},
                           {"start", true}, {"format", true}});
    if (options.positional().size() != 1) throw UsageError("synth wants OUT");
    const double seconds = options.number("seconds", 3.0);
    const double silence = options.number("silence", 1.0);
    const int64_t rate = options.integer("rate", 44100);
    const double frequency = options.number("freq", 110.0);
    const double peak = options.number("peak", 0.9);
    const double start = options.number("start", 0.02);
    if (!(seconds > 0.0) || silence < 0.0 || rate < 1 || rate > 1000000 || !(frequency > 0.0))
        throw UsageError("synth wants positive --seconds, --rate and --freq and no negative --silence");

    Audio audio;
    audio.channels = 1;
    audio.rate = static_cast<int>(rate);
    audio.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (options.has("format")) audio.format = parseFormat(options.text("format"), audio.format, 1, audio.rate);
    const auto tone = static_cast<int64_t>(seconds * static_cast<double>(rate));
    audio.frames = tone + static_cast<int64_t>(silence * static_cast<double>(rate));
    audio.samples.assign(static_cast<size_t>(audio.frames), 0.0f);
    const double pi = std::acos(-1.0);
    for (int64_t k = 0; k < tone; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(rate);
        const double amplitude = start + (peak - start) * t / seconds;
        audio.samples[static_cast<size_t>(k)] = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * t));
    }
    writeAudio(options.positional()[0], audio);
    return 0;
}

}  // namespace vorlix_tool
