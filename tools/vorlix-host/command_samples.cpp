// vorlix-host samples FILE: a file's first channel as CSV for plotting, the
// lowest and highest sample in each of --buckets equal stretches of time.
#include <algorithm>
#include <cstdio>

#include "audio_file.h"
#include "commands.h"
#include "options.h"

namespace vorlix_tool {

int runSamples(const Options& options) {
    if (options.positional().size() != 1) throw UsageError("samples wants FILE");
    const int64_t buckets = options.integer("buckets", 2000, 1, 1 << 24);
    const Audio audio = readAudio(options.positional()[0]);
    const auto channels = static_cast<size_t>(audio.channels);
    std::printf("seconds,min,max\n");
    const int64_t used = std::min(buckets, std::max<int64_t>(audio.frames, 1));
    for (int64_t b = 0; b < used && audio.frames > 0; ++b) {
        const int64_t first = b * audio.frames / used;
        const int64_t last = std::max(first + 1, (b + 1) * audio.frames / used);
        float low = audio.samples[static_cast<size_t>(first) * channels];
        float high = low;
        for (int64_t k = first; k < last; ++k) {
            const float x = audio.samples[static_cast<size_t>(k) * channels];
            low = std::min(low, x);
            high = std::max(high, x);
        }
        std::printf("%.6f,%.6g,%.6g\n", static_cast<double>(first) / audio.rate, low, high);
    }
    return 0;
}

}  // namespace vorlix_tool
