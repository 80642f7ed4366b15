// The effect around a shaper, for one or two channels at the host's rate:
//
//   input -> Drive -> up by the factor -> shaper -> down -> Output -> Mix -> Bypass -> output
//     \______________ dry, delayed by the chain's latency ______/_________/
//
// Drive and Output are gains in dB, Mix blends the processed signal with the
// dry input delayed by exactly the oversampler's latency, Bypass crossfades
// to that same delayed dry signal. The shaper runs at factor x the host's
// rate (1, 2, 4 or 8) and is anything that maps samples to samples at a
// threshold: the plug-ins give it the module through the module's own entry
// points, `vorlix-host render` the module library it loaded.
//
// At rest in Exact (factor 1, Drive and Output 0 dB, Mix 1, Bypass off,
// nothing moving) the chain calls the shaper straight from the host's input
// buffer to its output buffer and touches nothing else: the output is the
// shaper's samples bit for bit, -0, NaN, infinities and subnormals included.
//
// Everything else is deterministic: plain float and double arithmetic in a
// fixed order, no library mathematics, every value stepped once per frame,
// so the samples are the same on every build and whatever the host's block
// sizes (given the same settings at the same frames).
//
// One thread: the setters, run() and the queries belong to the audio thread
// (or to whoever holds it off). prepare() and release() are not real-time;
// everything else is: no allocation, lock, system call or log.
#pragma once

#include <cstdint>

#include "delay_line.h"
#include "oversampler.h"
#include "quality_switch.h"
#include "ramps.h"

namespace vorlix_effect {

// A shaper at the high rate: `frames` samples from `in` to `out` (`out` may
// equal `in`, else they do not overlap), at `threshold`. Called from run()
// only, on the audio thread, with at most kChunkFrames x 8 samples at a time
// in the oversampled modes and up to a whole run at rest.
struct Shaper {
    void* context = nullptr;
    void (*process)(void* context, const float* in, float* out, uint32_t frames, float threshold) = nullptr;
};

// The settings' ranges. Values outside are held to them (a NaN counts as the
// default); the plug-ins' parameter table holds them before they get here.
constexpr float kDriveMinDecibels = -24.0f;
constexpr float kDriveMaxDecibels = 36.0f;
constexpr float kOutputMinDecibels = -36.0f;
constexpr float kOutputMaxDecibels = 24.0f;

// How long a move takes: Drive, Output and Mix reach a new setting and the
// Bypass crossfade its end in kRampSeconds; a Quality change fades out and
// back in in kQualityFadeSeconds each way.
constexpr double kRampSeconds = 0.020;
constexpr double kQualityFadeSeconds = 0.010;

class EffectChain {
public:
    static constexpr int kMaxChannels = 2;
    // The chain runs the oversampled path this many host frames at a time.
    static constexpr uint32_t kChunkFrames = 256;

    EffectChain() = default;
    ~EffectChain() { release(); }
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    // Not real-time (allocates): ready for `channels` (1 or 2) channels at
    // `sampleRate`, each with its shaper, runs of any length (buffers sized
    // by maxFrames, at most kChunkFrames), every factor's oversampler and the
    // dry delay for the longest latency prepared, state cleared. false (and
    // nothing held) for a rate that is no rate, 0 frames, a channel count
    // other than 1 or 2, a shaper without a process, or a failed allocation.
    // The settings are kept across prepare and release.
    bool prepare(double sampleRate, uint32_t maxFrames, int channels, const Shaper* shapers) noexcept;
    void release() noexcept;
    bool prepared() const noexcept { return channels_ > 0; }
    int channels() const noexcept { return channels_; }

    // Real-time: filters, dry delay and moves cleared; the next run starts at
    // the settings as they then stand, with no move and no fade.
    void reset() noexcept;

    // The settings, from the frames run next. Each moves there as stated
    // above; the first run after prepare or reset starts at them.
    void setDrive(float decibels) noexcept;
    void setOutput(float decibels) noexcept;
    void setMix(float amount) noexcept;    // 0 (dry) .. 1 (processed)
    void setFactor(int factor) noexcept;   // 1, 2, 4 or 8 (others to the one below)
    void setBypass(bool bypassed) noexcept;

    // The factor in use (during a Quality fade, the one being left until it
    // is faded out) and the one set.
    int factor() const noexcept { return quality_.factor(); }
    int wantedFactor() const noexcept { return quality_.wantedFactor(); }
    // In whole host frames: the delay of the output behind the input, the
    // oversampler's of the factor in use (0 in Exact), and of any factor.
    uint32_t latency() const noexcept { return latencyOf(factor()); }
    static uint32_t latencyOf(int factor) noexcept;
    // How long after the input turns silent the output may still carry
    // sound: the filters' span at the factor in use (0 in Exact).
    uint32_t tailFrames() const noexcept { return tailOf(factor()); }
    static uint32_t tailOf(int factor) noexcept;

    // Real-time: frames [from, to) of every channel's buffers, the shaper at
    // `threshold` throughout. An output may be its own channel's input or the
    // other channel's (also both crosswise). With an input or output missing
    // (null), the outputs present get silence there and nothing moves. Not
    // prepared: nothing is touched.
    void run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to,
             float threshold) noexcept;

    // Whether the last run wrote only zeros (+0 or -0) to every output. At
    // rest in Exact the chain does not look at the shaper's samples and
    // answers false; everywhere else it knows, at no cost. A run whose
    // output was silent while tailFrames() of input had been silent leaves
    // nothing inside that could still sound.
    bool lastRunSilent() const noexcept { return lastRunSilent_; }

    // At rest in Exact: the next run goes straight through the shaper.
    bool atRest() const noexcept;

private:
    struct Channel {
        Shaper shaper;
        vorlix_oversampling::Oversampler oversamplers[3];  // factors 2, 4, 8
        DelayLine dry;
        float* work = nullptr;  // kChunk: the driven input, then the processed output
        float* delayed = nullptr;  // kChunk: the dry signal
        float* high = nullptr;  // kChunk x 8: the signal at the high rate
    };
    // The settings' frames for the chunk being run: a value per frame where
    // one moves, else its steady value.
    struct ChunkLevels {
        bool driveMoves, outputMoves, mixMoves, bypassMoves, qualityMoves;
        float drive, output, mix, bypass, quality;
        // Whether Mix or Bypass reads the dry signal over the chunk.
        bool dryRead;
        // Whether Output is the last step, applied as the chunk is written
        // out (nothing after it: no dry signal read, no fade, not moving).
        bool outputAtWrite;
    };

    vorlix_oversampling::Oversampler* oversamplerOf(Channel& channel, int factor) noexcept;
    void startAtSettings() noexcept;
    void forgetRest() noexcept;
    void learnRest() noexcept;
    void runOtherwise(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to,
                      float threshold) noexcept;
    void runAtRest(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to,
                   float threshold) noexcept;
    void runChunk(const float* const* inputs, float* const* outputs, uint32_t at, uint32_t frames,
                  float threshold) noexcept;
    ChunkLevels levelsOfChunk(uint32_t frames) noexcept;
    void processChannel(Channel& channel, const float* input, uint32_t frames, float threshold,
                        const ChunkLevels& levels) noexcept;
    bool writeOutput(Channel& channel, float* output, uint32_t frames, const ChunkLevels& levels) noexcept;
    void freeBuffers() noexcept;

    int channels_ = 0;
    uint32_t chunkFrames_ = 0;
    uint32_t qualityFadeFrames_ = 1;
    Channel channel_[kMaxChannels];
    // Per-frame values of the moving settings over a chunk.
    float* driveGains_ = nullptr;
    float* outputGains_ = nullptr;
    float* mixAmounts_ = nullptr;
    float* bypassKeeps_ = nullptr;  // the processed share while Bypass moves
    float* qualityLevels_ = nullptr;
    // Room for the right input while a swapped pair runs at rest.
    float* swapScratch_ = nullptr;

    // The settings as set.
    float driveDecibels_ = 0.0f;
    float outputDecibels_ = 0.0f;
    float mix_ = 1.0f;
    bool bypassed_ = false;
    // Where they stand.
    DecibelRamp drive_;
    DecibelRamp output_;
    LinearRamp mixRamp_;
    Crossfade bypass_;
    QualitySwitch quality_;
    bool startPending_ = true;  // the next run starts at the settings
    bool restKnown_ = false;    // whether straight_ holds for the next run
    bool straight_ = false;     // known to be at rest: the next run goes straight through
    bool lastRunSilent_ = false;
};

}  // namespace vorlix_effect
