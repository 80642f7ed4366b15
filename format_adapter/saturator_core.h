// What every plug-in format's instance shares: one module instance per audio
// channel (ModuleChannel), the threshold they run at, and the running of a
// block whose buffers a host may share in any way. A format's front end only
// translates its host's calls into these.
#pragma once

#include <cstdint>

#include "module_channel.h"
#include "threshold_parameter.h"

namespace vorlix_adapter {

class SaturatorCore {
public:
    static constexpr int kMaxChannels = 2;

    explicit SaturatorCore(int channels) : channels_(channels < 1 ? 1 : channels > kMaxChannels ? kMaxChannels : channels) {}
    int channels() const { return channels_; }

    // Opens one module per channel; false for a sample rate that is no rate
    // (zero, negative, not finite) or when the module cannot be made, and
    // then nothing is held. Not real-time: it allocates.
    bool open(double sampleRate) noexcept;
    void close() noexcept;
    bool isOpen() const { return open_; }

    // The threshold of the frames run from now on, held to the range
    // (usableThreshold). Kept across close and open.
    void setThreshold(double value) noexcept { threshold_ = usableThreshold(value); }
    float threshold() const { return threshold_; }

    // Real-time, for the frames run from now on: the channels (bit c for
    // channel c) whose input the host promises is all zeros. They skip the
    // module, which maps a zero to itself, sign and all, at every threshold
    // of the range: each output sample is its input's zero, so a host that
    // breaks the promise gets silence, never audio left unbent.
    void setSilentInputs(uint32_t channels) noexcept { silentInputs_ = channels; }

    // Real-time: frames [from, to) of every channel's buffers, at the
    // current threshold. An output may be any channel's input. With an input
    // or output missing (null), the outputs present get silence there. Not
    // open: nothing is touched.
    void run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to) noexcept;

private:
    void runChannel(int channel, const float* input, float* output, uint32_t count);
    void runSwappedPair(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to);

    int channels_;
    bool open_ = false;
    uint32_t silentInputs_ = 0;
    float threshold_ = kThresholdDefault;
    ModuleChannel modules_[kMaxChannels];
    // For a host that hands out the left output as the right input and the
    // right output as the left input: the right input goes through here.
    static constexpr uint32_t kScratchFrames = 256;
    float scratch_[kScratchFrames] = {};
};

// One host block run in pieces, a piece ending wherever the threshold
// changes: the module reads its threshold once per call, so a change placed
// at frame k must end a call there. Changes come in the order of their
// frames; one placed before the frames already run takes effect where the
// run stands, one past the block at its end (so the next block has it).
// Real-time.
class BlockRun {
public:
    BlockRun(SaturatorCore& core, const float* const* inputs, float* const* outputs, uint32_t frames)
        : core_(core), inputs_(inputs), outputs_(outputs), frames_(frames) {}

    void changeThreshold(uint32_t frame, double value) noexcept;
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
