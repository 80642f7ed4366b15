// vorlix-host render IN OUT: an audio file through the library, one instance
// per channel, driven as a host drives it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio_reader.h"
#include "audio_writer.h"
#include "block_sizes.h"
#include "commands.h"
#include "file_types.h"
#include "library_path.h"
#include "module_facts.h"
#include "effect_settings.h"
#include "options.h"
#include "output_target.h"
#include "render_channel.h"
#include "render_progress.h"
#include "sample_levels.h"
#include "threshold_stream.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// Takes the first Thresh pin whose default text is a number from its first character to its last.
// A pin that fails the test is passed over, and with none left the result is 5.
float defaultThreshold(const vorlix_host::ModuleLibrary& library) {
    for (const PinFacts& pin : readModuleFacts(library).pins) {
        if (pin.name != "Thresh" || !pin.hasDefault) continue;
        char* end = nullptr;
        const float value = std::strtof(pin.defaultText.c_str(), &end);
        // strtof stops at the first character it can't use, so "5" leaves `end` at the terminator,
        // while "5 V" leaves it at the space and is refused. An empty text leaves `end` at its
        // start, which the second test catches.
        if (*end == '\0' && end != pin.defaultText.c_str()) return value;
    }
    return 5.0f;
}

}  // namespace

// One file through the library in blocks: read, processed channel by
// channel, written, so memory stays the same however long the file is.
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
    // Written as a negation so that NaN, which compares false with everything, is refused too.
    if (options.has("rate") && !(moduleRate > 0.0f)) throw UsageError("--rate must be a positive number");
    const EffectSettings effect = readEffectSettings(options);
    // A finite rate can still overflow once multiplied: 1e38 Hz times 4 is past the float maximum
    // of about 3.4e38 and becomes infinite.
    if (options.has("rate") && !std::isfinite(moduleRate * static_cast<float>(effect.factor())))
        throw UsageError("--rate " + options.text("rate") + " times " + std::to_string(effect.factor()) +
                         " (the quality's factor) is past the largest 32-bit float");

    // Locals are destroyed in reverse order. The target stands before the writer, which keeps a
    // reference to it, and the library before the instances made from it.
    OutputTarget target(outPath);
    vorlix_host::ModuleLibrary library;
    loadLibrary(options, library);
    AudioReader input(inPath);
    const int fileRate = input.rate();
    // --rate changes what the instances are given as their module rate. The output file, the
    // threshold file and the report's seconds stay with `fileRate`.
    const float rate = options.has("rate") ? moduleRate : static_cast<float>(fileRate);
    const int outputType =
        outputFormat(outPath, options.text("format"), input.format(), input.channels(), fileRate, target.isStream());

    std::string thresholdText;
    std::unique_ptr<ThresholdStream> thresholds;
    if (options.has("thresh-file")) {
        const std::string path = options.text("thresh-file");
        thresholds = std::make_unique<ThresholdStream>(path, fileRate);
        thresholdText = "from " + path;
    } else {
        const float value = options.has("thresh") ? givenThreshold : defaultThreshold(library);
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        thresholdText = text;
        thresholds = std::make_unique<ThresholdStream>(value);
    }

    const auto channels = static_cast<size_t>(input.channels());
    const auto maximum = static_cast<int32_t>(block);
    std::vector<std::unique_ptr<RenderChannel>> instances;
    for (size_t c = 0; c < channels; ++c)
        instances.push_back(std::make_unique<RenderChannel>(library, effect, rate, fileRate, maximum));
    // All instances are built with the same arguments, so the first one's latency serves for all
    // channels.
    const uint32_t latency = instances[0]->latency();

    AudioWriter output(target, outputType, input.channels(), fileRate, input.claimedFrames());
    std::vector<float> frames(static_cast<size_t>(maximum) * channels);  // interleaved, in and then out
    std::vector<float> in(static_cast<size_t>(maximum));
    std::vector<float> out(static_cast<size_t>(maximum));
    std::vector<float> threshold;
    Levels levelsIn;
    Levels levelsOut;
    BlockSizes sizes(maximum, randomBlocks, seed);
    const bool quiet = options.has("quiet");
    RenderProgress progress(input.claimedFrames(), fileRate, !quiet);
    // Time inside the instances' effect: the file's own samples (and the
    // filters' tail), and apart from them the settling silence after its end.
    std::chrono::steady_clock::duration busy{};
    std::chrono::steady_clock::duration settling{};
    // Adds the time of one piece of work to the given total. The calls run one channel after
    // another, so a total is the sum over all channels, which the report later divides.
    auto timed = [](std::chrono::steady_clock::duration& total, auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::steady_clock::now() - start;
    };

    // One block of `count` frames through every channel, the file's (as read
    // into `frames`) or silence, written but for the first `latency` frames
    // of the whole output: the output lines up with the input.
    int64_t toDrop = latency;
    auto renderBlock = [&](int32_t count, bool fromFile) {
        // Called once per block, before the channel loop: the stream moves on by `count` frames,
        // and all channels must see the same value. The block uses its first sample,
        // `threshold[0]`, throughout.
        thresholds->next(count, threshold);
        for (size_t c = 0; c < channels; ++c) {
            for (int32_t k = 0; k < count; ++k)
                in[static_cast<size_t>(k)] = fromFile ? frames[static_cast<size_t>(k) * channels + c] : 0.0f;
            timed(busy, [&] { instances[c]->run(in.data(), out.data(), count, threshold[0]); });
            // Counts the block before the latency is dropped, so the clipped share also covers
            // frames that are never written.
            instances[c]->countOutput(out.data(), count, threshold[0]);
            // The result goes back into this channel's own slots in `frames`. Slots of channels
            // still to come keep their input until their turn, which lets one interleaved buffer
            // serve both ways.
            for (int32_t k = 0; k < count; ++k) frames[static_cast<size_t>(k) * channels + c] = out[static_cast<size_t>(k)];
            if (fromFile) levelsIn.add(in.data(), static_cast<size_t>(count));
        }
        // The drop may span several blocks. With a latency of 100 and blocks of 64, the first
        // block loses all 64 frames, the second loses 36 and writes 28, and later ones are written
        // whole.
        const auto dropped = static_cast<int32_t>(std::min<int64_t>(toDrop, count));
        toDrop -= dropped;
        for (size_t c = 0; c < channels; ++c)
            levelsOut.add(frames.data() + static_cast<size_t>(dropped) * channels + c,
                          static_cast<size_t>(count - dropped), channels);
        output.write(frames.data() + static_cast<size_t>(dropped) * channels, count - dropped);
    };

    for (auto& instance : instances) instance->signalState(w::STATE_STREAMING);
    int64_t done = 0;
    for (;;) {
        // The 0 asks for a size without a cap, as the file's real length is not known yet. A read
        // that returns fewer frames than wanted marks the end: 2500 frames at block 1024 come as
        // 1024, 1024 and 452.
        const int32_t wanted = sizes.next(0);
        const auto count = static_cast<int32_t>(input.read(frames.data(), wanted));
        if (count == 0) break;
        renderBlock(count, true);
        done += count;
        progress.update(done);
        if (count < wanted) break;
    }
    // The filters' tail: as many frames of silence as were dropped at the
    // front, written, so the output has the input's length.
    for (int64_t tail = latency; tail > 0;) {
        const int32_t count = sizes.next(tail);
        renderBlock(count, false);
        tail -= count;
    }
    progress.finish();
    const std::string shortfall = input.shortfall();

    // Silence after the end, not written, until each instance says its
    // output has settled; a module that never does is given up on.
    for (auto& instance : instances) {
        // Done before the settling runs, whose samples are not handed to countOutput() either.
        instance->countClipping(false);
        instance->signalState(w::STATE_STOPPED);
    }
    // Filled once for the whole loop, which passes the same silence to each channel. Without a
    // tail, `in` would still hold samples of the last block read.
    std::fill(in.begin(), in.end(), 0.0f);
    // At least 64 blocks of the maximum size and at least ten seconds at the file's rate. At 44100
    // Hz, block 1024 gives max(65536, 441000) = 441000 samples, while block 16777216 gives
    // 1073741824.
    const int64_t settleLimit = std::max<int64_t>(64LL * maximum, 10LL * fileRate);
    std::vector<int64_t> settledAfter(channels, -1);
    int64_t silence = 0;
    while (silence < settleLimit &&
           std::any_of(settledAfter.begin(), settledAfter.end(), [](int64_t s) { return s < 0; })) {
        const int32_t count = sizes.next(0);
        // The threshold stream keeps moving in step with the silence, as it did during the file.
        thresholds->next(count, threshold);
        silence += count;
        for (size_t c = 0; c < channels; ++c) {
            // A settled channel is not run again while the others continue, so its time no longer
            // adds to `settling`. The -1 set at the start marks a channel as still unsettled.
            if (settledAfter[c] >= 0) continue;
            timed(settling, [&] { instances[c]->run(in.data(), out.data(), count, threshold[0]); });
            // `silence` already includes this block, so the figure is rounded up to a block's end:
            // settling during the third call of 1024 is reported as 3072.
            if (instances[c]->settled()) settledAfter[c] = silence;
        }
    }
    int64_t moduleSamples = 0;
    int64_t clipped = 0;
    // The counts are collected from each instance before it is closed.
    for (auto& instance : instances) {
        moduleSamples += instance->moduleSamples();
        clipped += instance->clippedSamples();
        instance->close();
    }

    // Reached once all blocks are written and all instances closed. An exception before this point
    // leaves finish() uncalled, and it is finish() that puts the new file in its place.
    output.finish();
    // Standard output may carry the audio itself; the report then goes to
    // standard error, where its "input" line alone tells of a shortfall.
    FILE* report = outPath == "-" ? stderr : stdout;
    if (!shortfall.empty() && (quiet || report != stderr))
        std::fprintf(stderr, "vorlix-host render: warning: %s: the file looks cut short\n", shortfall.c_str());

    if (quiet) return 0;
    const double seconds = static_cast<double>(done) / fileRate;
    const double perChannel = static_cast<double>(channels);
    std::fprintf(report, "wrote      %s\n", target.name().c_str());
    std::fprintf(report, "frames     %lld (%.2f s at %d Hz), %zu channel%s\n", static_cast<long long>(done), seconds,
                 fileRate, channels, channels == 1 ? "" : "s");
    std::fprintf(report, "format     %s, %s%s\n", typeName(output.format()).c_str(), sampleTypeName(output.format()).c_str(),
                 output.becameRf64() ? " (the input's header says its audio outgrows the 4 GiB a WAV holds)" : "");
    if (!shortfall.empty()) std::fprintf(report, "input      cut short: %s\n", shortfall.c_str());
    // The rate after the quality's factor: 48000 Hz with a factor of 4 is reported as 192000 Hz.
    const double sentRate = static_cast<double>(rate) * effect.factor();
    if (options.has("rate")) {
        std::fprintf(report, "rate       %g Hz sent to the module", sentRate);
        if (effect.factor() > 1)
            std::fprintf(report, " (%g Hz at %s)", static_cast<double>(rate), effect.text(vorlix_adapter::kQuality).c_str());
        std::fputc('\n', report);
    }
    std::fprintf(report, "threshold  %s\n", thresholdText.c_str());
    if (effect.given) {
        std::fprintf(report, "quality    %s, the module at %g Hz\n", effect.text(vorlix_adapter::kQuality).c_str(), sentRate);
        std::fprintf(report, "drive      %s\n", effect.text(vorlix_adapter::kDrive).c_str());
        std::fprintf(report, "output     %s\n", effect.text(vorlix_adapter::kOutput).c_str());
        std::fprintf(report, "mix        %s\n", effect.text(vorlix_adapter::kMix).c_str());
        if (latency > 0)
            std::fprintf(report, "latency    %u frames, taken off the front and run out at the end\n", latency);
        else
            std::fprintf(report, "latency    none\n");
    }
    std::fprintf(report, "in         %s\n", levelsIn.text().c_str());
    std::fprintf(report, "out        %s%s\n", levelsOut.text().c_str(),
                 isLossy(outputType) ? " (measured before encoding; the decoded file may differ)" : "");
    // An empty input can leave no samples to count, and the test then prints 0 instead of dividing
    // by zero.
    std::fprintf(report, "clipped    %.2f%% of %s samples are at +-T\n",
                 moduleSamples > 0 ? 100.0 * static_cast<double>(clipped) / static_cast<double>(moduleSamples) : 0.0,
                 effect.atDefaults() ? "output" : "the module's");
    // `busy` is summed over the channels, so it is divided by the file's seconds and by the
    // channel count: 0.5 s of work for 10 s of stereo gives 25 ms. An input with no frames has no
    // such figure and the line is left out.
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
