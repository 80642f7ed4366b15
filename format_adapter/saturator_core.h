// What every plug-in format's instance shares: the effect chain
// (effect/effect_chain.h) around one module instance per audio channel
// (ModuleChannel), the parameters it runs at, and the running of a block
// whose buffers a host may share in any way. A format's front end only
// translates its host's calls into these.
//
// At rest in Exact (Drive and Output 0 dB, Mix 100 %, Bypass off, nothing
// moving) the chain calls each channel's module straight from the host's
// input to its output: the module's samples, bit for bit.
#pragma once

#include <cstdint>

#include "effect_chain.h"
#include "module_channel.h"
#include "parameters.h"

namespace vorlix_adapter {

class SaturatorCore {
public:
    static constexpr int kMaxChannels = 2;

    explicit SaturatorCore(int channels) : channels_(channels < 1 ? 1 : channels > kMaxChannels ? kMaxChannels : channels) {}
    int channels() const { return channels_; }

    // Opens one module per channel and prepares the chain for runs of up to
    // `maxFrames` (0: not known; runs of any length work either way, this
    // only sizes the buffers). False for a sample rate that is no rate
    // (zero, negative, not finite) or when the module cannot be made or an
    // allocation fails, and then nothing is held. Not real-time: it
    // allocates. The first run after it starts at the values set, with no
    // move.
    bool open(double sampleRate, uint32_t maxFrames) noexcept;
    void close() noexcept;
    bool isOpen() const { return open_; }

    // A parameter's value for the frames run from now on, held to its range
    // (heldToRange). The threshold steps there exactly; Drive, Output and
    // Mix move there over about 20 ms, Bypass crossfades, Quality fades out
    // and in (as the chain moves them). Kept across close and open; an id
    // that is no parameter's is ignored.
    void set(uint32_t id, double value) noexcept;
    void set(const ParameterValues& values) noexcept;
    float value(uint32_t id) const noexcept { return values_.get(id); }
    const ParameterValues& values() const noexcept { return values_; }
    float threshold() const noexcept { return values_.threshold; }

    // In whole frames, the delay of the output behind the input at the
    // Quality set, which a format reports to its host (during a Quality
    // change the new one already).
    uint32_t latency() const noexcept;
    // How long after the input turns silent the output may still sound, in
    // frames: the filters' span, at the Quality set or the one still in use
    // whichever is longer (0 in Exact).
    uint32_t tail() const noexcept;

    // Real-time: filters and dry delay cleared, moves ended; the next run
    // starts at the values set, as after open.
    void reset() noexcept;

    // Real-time, for the frames run from now on: the channels (bit c for
    // channel c) whose input the host promises is all zeros. In Exact they
    // skip the module, which maps a zero to itself, sign and all, at every
    // threshold of the range: each sample it would bend is its input's zero,
    // so a host that breaks the promise gets no audio left unbent. (The
    // oversampled modes run the module: their filters may still ring.)
    void setSilentInputs(uint32_t channels) noexcept { silentInputs_ = channels; }

    // Real-time: frames [from, to) of every channel's buffers, at the
    // current values. An output may be any channel's input. With an input
    // or output missing (null), the outputs present get silence there. Not
    // open: nothing is touched.
    // Defined here, so that a front end's call goes straight to the chain.
    void run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to) noexcept {
        if (!open_ || to <= from || outputs == nullptr) return;
        // In Exact the module's input is the host's input times Drive, a
        // zero where the host's is: the promise holds for the whole run, also
        // across a change to an oversampled factor, whose filters start
        // cleared.
        const bool exact = chain_.factor() == 1;
        for (int c = 0; c < channels_; ++c) modules_[c].setInputSilent(exact && (silentInputs_ >> c & 1u) != 0);
        chain_.run(inputs, outputs, from, to, values_.threshold);
    }
    // Whether the last run wrote only zeros to every output (a filter's
    // tail is not silence). At rest in Exact it is not looked at: false.
    bool lastRunSilent() const noexcept { return chain_.lastRunSilent(); }

private:
    void apply(uint32_t id) noexcept;

    int channels_;
    bool open_ = false;
    uint32_t silentInputs_ = 0;
    ParameterValues values_;
    ModuleChannel modules_[kMaxChannels];
    vorlix_effect::EffectChain chain_;
};

// One host block run in pieces, a piece ending wherever a parameter
// changes: the module reads its threshold once per call, so a threshold
// placed at frame k ends a call there, and the other parameters start their
// move at their frame the same way. Changes come in the order of their
// frames; one placed before the frames already run takes effect where the
// run stands, one past the block at its end (so the next block has it).
// Real-time.
class BlockRun {
public:
    BlockRun(SaturatorCore& core, const float* const* inputs, float* const* outputs, uint32_t frames)
        : core_(core), inputs_(inputs), outputs_(outputs), frames_(frames) {}

    // `value` (in the table's units, held to the range) for `id` from `frame`
    // on; an id that is no parameter's is ignored.
    void change(uint32_t frame, uint32_t id, double value) noexcept;
    // Runs what is left of the block.
    void finish() noexcept;

private:
    void runTo(uint32_t frame);

    SaturatorCore& core_;
    const float* const* inputs_;
    float* const* outputs_;
    uint32_t frames_;
    uint32_t done_ = 0;
};

}  // namespace vorlix_adapter
