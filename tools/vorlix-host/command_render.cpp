// vorlix-host render IN OUT: an audio file through the library, one instance
// per channel, driven as a host drives it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio_file.h"
#include "block_sizes.h"
#include "commands.h"
#include "file_types.h"
#include "options.h"
#include "library_path.h"
#include "module_facts.h"
#include "saturator_instance.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// Where each block's threshold samples come from: one value, or a mono
// file whose last sample holds past its end.
class ThresholdSource {
public:
    explicit ThresholdSource(float value) : value_(value) {}
    explicit ThresholdSource(std::vector<float> samples) : samples_(std::move(samples)), fromFile_(true) {}

    void fill(int64_t position, int32_t count, std::vector<float>& block) const {
        block.resize(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) block[static_cast<size_t>(k)] = at(position + k);
    }

private:
    float at(int64_t position) const {
        if (!fromFile_) return value_;
        if (samples_.empty()) return 0.0f;
        return samples_[static_cast<size_t>(std::min<int64_t>(position, static_cast<int64_t>(samples_.size()) - 1))];
    }
    float value_ = 0.0f;
    std::vector<float> samples_;
    bool fromFile_ = false;
};

// Peak, RMS and clipping over every channel.
struct Levels {
    double peak = 0.0;
    double sumOfSquares = 0.0;
    int64_t count = 0;
    int64_t clipped = 0;

    void add(float sample) {
        peak = std::max(peak, static_cast<double>(std::fabs(sample)));
        sumOfSquares += static_cast<double>(sample) * sample;
        ++count;
    }
    double rms() const { return count > 0 ? std::sqrt(sumOfSquares / static_cast<double>(count)) : 0.0; }
};

std::string level(double value) {
    char text[64];
    if (value > 0.0) std::snprintf(text, sizeof text, "%.4f (%.1f dBFS)", value, 20.0 * std::log10(value));
    else std::snprintf(text, sizeof text, "0 (-inf dBFS)");
    return text;
}

// A progress line on a terminal only, and only when the wait is noticeable.
class Progress {
public:
    Progress(int64_t frames, int rate) : frames_(frames), shown_(isatty(STDERR_FILENO) && frames > 5LL * rate) {}
    void update(int64_t done) {
        if (!shown_) return;
        const int percent = static_cast<int>(100 * done / std::max<int64_t>(frames_, 1));
        if (percent == last_) return;
        last_ = percent;
        std::fprintf(stderr, "\rrendering %3d%%", percent);
    }
    void finish() {
        if (shown_) std::fprintf(stderr, "\r              \r");
    }

private:
    int64_t frames_;
    bool shown_;
    int last_ = -1;
};

float defaultThreshold(const vorlix_host::ModuleLibrary& library) {
    for (const PinFacts& pin : readModuleFacts(library).pins) {
        if (pin.name != "Thresh" || !pin.hasDefault) continue;
        char* end = nullptr;
        const float value = std::strtof(pin.defaultText.c_str(), &end);
        if (*end == '\0' && end != pin.defaultText.c_str()) return value;
    }
    return 5.0f;
}

}  // namespace

int runRender(const Options& options) {
    if (options.positional().size() != 2) throw UsageError("render wants IN and OUT");
    const std::string inPath = options.positional()[0];
    const std::string outPath = options.positional()[1];
    const int64_t block = options.integer("block", 1024, 1, 1 << 24);
    if (options.has("thresh") && options.has("thresh-file")) throw UsageError("give --thresh or --thresh-file, not both");
    const bool randomBlocks = options.has("random-blocks");
    const uint32_t seed = options.seed("random-blocks", 0);
    const float givenThreshold = options.singleFloat("thresh", 0.0f);
    const float moduleRate = options.singleFloat("rate", 0.0f);
    if (options.has("rate") && !(moduleRate > 0.0f)) throw UsageError("--rate must be a positive number");

    vorlix_host::ModuleLibrary library;
    loadLibrary(options, library);
    const Audio input = readAudio(inPath);
    const float rate = options.has("rate") ? moduleRate : static_cast<float>(input.rate);
    Audio output = input;
    output.format = outputFormat(outPath, options.text("format"), input.format, input.channels, input.rate);

    std::unique_ptr<ThresholdSource> thresholds;
    std::string thresholdText;
    if (options.has("thresh-file")) {
        const std::string path = options.text("thresh-file");
        Audio file = readAudio(path);
        if (file.channels != 1)
            throw ToolError("threshold file " + path + " has " + std::to_string(file.channels) + " channels; it must be mono");
        if (file.rate != input.rate)
            throw ToolError("threshold file " + path + " runs at " + std::to_string(file.rate) + " Hz, the input at " +
                            std::to_string(input.rate) + " Hz");
        thresholdText = "from " + path;
        thresholds = std::make_unique<ThresholdSource>(std::move(file.samples));
    } else {
        const float value = options.has("thresh") ? givenThreshold : defaultThreshold(library);
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        thresholdText = text;
        thresholds = std::make_unique<ThresholdSource>(value);
    }

    const auto channels = static_cast<size_t>(input.channels);
    const auto frames = input.frames;
    const auto maximum = static_cast<int32_t>(block);
    std::vector<std::unique_ptr<SaturatorInstance>> instances;
    for (size_t c = 0; c < channels; ++c)
        instances.push_back(std::make_unique<SaturatorInstance>(library, rate, maximum, maximum));

    std::vector<float> in(static_cast<size_t>(maximum));
    std::vector<float> out(static_cast<size_t>(maximum));
    std::vector<float> threshold;
    Levels levelsIn;
    Levels levelsOut;
    BlockSizes sizes(maximum, randomBlocks, seed);
    Progress progress(frames, input.rate);
    // Time inside the module: the file's own samples, and apart from them
    // the settling silence after its end.
    std::chrono::steady_clock::duration busy{};
    std::chrono::steady_clock::duration settling{};
    auto timed = [](std::chrono::steady_clock::duration& total, auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::steady_clock::now() - start;
    };

    for (auto& instance : instances) instance->signalState(w::STATE_STREAMING);
    for (int64_t position = 0; position < frames;) {
        const int32_t count = sizes.next(frames - position);
        thresholds->fill(position, count, threshold);
        const float blockThreshold = std::fabs(threshold[0]);
        for (size_t c = 0; c < channels; ++c) {
            for (int32_t k = 0; k < count; ++k)
                in[static_cast<size_t>(k)] = input.samples[static_cast<size_t>(position + k) * channels + c];
            timed(busy, [&] { instances[c]->process(in.data(), threshold.data(), out.data(), count); });
            for (int32_t k = 0; k < count; ++k) {
                const float y = out[static_cast<size_t>(k)];
                output.samples[static_cast<size_t>(position + k) * channels + c] = y;
                levelsIn.add(in[static_cast<size_t>(k)]);
                levelsOut.add(y);
                if (blockThreshold != 0.0f && std::fabs(y) == blockThreshold) ++levelsOut.clipped;
            }
        }
        position += count;
        progress.update(position);
    }
    progress.finish();

    // Silence after the end, not written, until each instance says its
    // output has settled; a module that never does is given up on.
    for (auto& instance : instances) instance->signalState(w::STATE_STOPPED);
    std::fill(in.begin(), in.end(), 0.0f);
    const int64_t settleLimit = std::max<int64_t>(64LL * maximum, 10LL * input.rate);
    std::vector<int64_t> settledAfter(channels, -1);
    int64_t silence = 0;
    while (silence < settleLimit &&
           std::any_of(settledAfter.begin(), settledAfter.end(), [](int64_t s) { return s < 0; })) {
        const int32_t count = sizes.next(0);
        thresholds->fill(frames + silence, count, threshold);
        silence += count;
        for (size_t c = 0; c < channels; ++c) {
            if (settledAfter[c] >= 0) continue;
            timed(settling, [&] { instances[c]->process(in.data(), threshold.data(), out.data(), count); });
            if (instances[c]->settled()) settledAfter[c] = silence;
        }
    }
    for (auto& instance : instances) instance->close();

    writeAudio(outPath, output);

    if (options.has("quiet")) return 0;
    // Standard output may carry the audio itself; the report then goes to
    // standard error.
    FILE* report = outPath == "-" ? stderr : stdout;
    const double seconds = static_cast<double>(frames) / input.rate;
    const double perChannel = static_cast<double>(channels);
    std::fprintf(report, "wrote      %s\n", outPath == "-" ? "standard output" : outPath.c_str());
    std::fprintf(report, "frames     %lld (%.2f s at %d Hz), %zu channel%s\n", static_cast<long long>(frames), seconds,
                 input.rate, channels, channels == 1 ? "" : "s");
    if (options.has("rate")) std::fprintf(report, "rate       %g Hz sent to the module\n", static_cast<double>(rate));
    std::fprintf(report, "threshold  %s\n", thresholdText.c_str());
    std::fprintf(report, "in         peak %s  rms %s\n", level(levelsIn.peak).c_str(), level(levelsIn.rms()).c_str());
    std::fprintf(report, "out        peak %s  rms %s\n", level(levelsOut.peak).c_str(), level(levelsOut.rms()).c_str());
    std::fprintf(report, "clipped    %.2f%% of output samples are at +-T\n",
                 levelsOut.count > 0 ? 100.0 * static_cast<double>(levelsOut.clipped) / static_cast<double>(levelsOut.count)
                                     : 0.0);
    if (seconds > 0.0)
        std::fprintf(report, "time       %.3f ms per second of audio per channel\n",
                     1000.0 * std::chrono::duration<double>(busy).count() / seconds / perChannel);
    std::fprintf(report, "settling   %.3f ms for the silence after the end, all channels\n",
                 1000.0 * std::chrono::duration<double>(settling).count());
    for (size_t c = 0; c < channels; ++c) {
        if (settledAfter[c] >= 0)
            std::fprintf(report, "settled    channel %zu after %lld samples of silence\n", c + 1,
                         static_cast<long long>(settledAfter[c]));
        else
            std::fprintf(report, "settled    channel %zu never (gave up after %lld samples)\n", c + 1,
                         static_cast<long long>(silence));
    }
    return 0;
}

}  // namespace vorlix_tool
