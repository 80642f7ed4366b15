// vorlix-host samples FILE: a file's first channel as CSV for plotting, the
// lowest and highest sample in each of --buckets equal stretches of time.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio_reader.h"
#include "commands.h"
#include "options.h"

namespace vorlix_tool {

// Two passes over the file, one to count its frames (no header is trusted
// for that), one for the envelope.
int runSamples(const Options& options) {
    if (options.positional().size() != 1) throw UsageError("samples wants FILE");
    const int64_t buckets = options.integer("buckets", 2000, 1, 1 << 24);
    AudioReader audio(options.positional()[0]);
    const auto channels = static_cast<size_t>(audio.channels());
    std::vector<float> block(4096 * channels);
    while (audio.read(block.data(), 4096) > 0) {
    }
    const int64_t frames = audio.framesRead();
    if (!audio.rewind()) throw ToolError("cannot read " + audio.path() + " twice: samples needs a file, not a pipe");
    std::printf("seconds,min,max\n");
    const int64_t used = std::min(buckets, std::max<int64_t>(frames, 1));
    int64_t got = 0;
    int64_t blockStart = 0;
    for (int64_t b = 0; b < used && frames > 0; ++b) {
        const int64_t first = b * frames / used;
        const int64_t last = std::max(first + 1, (b + 1) * frames / used);
        float low = 0.0f;
        float high = 0.0f;
        for (int64_t k = first; k < last; ++k) {
            while (k >= blockStart + got) {  // buckets only move forward
                blockStart += got;
                got = audio.read(block.data(), 4096);
                if (got == 0) break;
            }
            if (got == 0) break;
            const float x = block[static_cast<size_t>(k - blockStart) * channels];
            low = k == first ? x : std::min(low, x);
            high = k == first ? x : std::max(high, x);
        }
        std::printf("%.6f,%.6g,%.6g\n", static_cast<double>(first) / audio.rate(), low, high);
    }
    return 0;
}

}  // namespace vorlix_tool
