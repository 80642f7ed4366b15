// One channel of a render: the plug-ins' effect (vorlix_effect::EffectChain:
// Drive, oversampling, Output, Mix) around one instance of the loaded
// module, which it drives as its shaper through host/ (the record's process
// on the pin buffers, the threshold as the Thresh buffer's samples). At
// Exact, 0 dB, 0 dB and 100 % the chain calls the shaper straight from the
// input to the output, so the samples are the module's own, block by block.
#pragma once

#include <cstdint>

#include "effect_chain.h"
#include "effect_settings.h"
#include "saturator_instance.h"

namespace vorlix_tool {

class RenderChannel {
public:
    // The module at `moduleRate` times the settings' factor, told the
    // longest call the chain makes for blocks of up to `block` frames; the
    // chain at `hostRate`. Throws ToolError when the module has no pins to
    // drive, std::bad_alloc when the chain cannot be prepared.
    RenderChannel(const vorlix_host::ModuleLibrary& library, const EffectSettings& settings, float moduleRate,
                  double hostRate, int32_t block);

    RenderChannel(const RenderChannel&) = delete;
    RenderChannel& operator=(const RenderChannel&) = delete;

    // The longest call the module is given, in its own samples, for blocks
    // of up to `block` frames at `factor`: OP_BLOCK_SIZE and the pins'
    // capacity.
    static int32_t moduleBlock(int32_t block, int factor);

    // `count` frames from `in` to `out` (which may be `in`), the shaper at
    // `threshold` throughout.
    void run(const float* in, float* out, int32_t count, float threshold);

    // The output's delay behind the input, in frames.
    uint32_t latency() const { return chain_.latency(); }

    // Of the module's output samples so far, how many there were and how
    // many sat at +-threshold (never for a threshold of 0), counted while
    // counting is on. At the defaults the output is the module's samples
    // and countOutput() counts them there, after run(), as render always
    // did (outside the time it reports); otherwise the shaper counts them
    // at the high rate, before Output and Mix, and countOutput() does
    // nothing.
    void countClipping(bool on) { counting_ = on; }
    void countOutput(const float* out, int32_t count, float threshold);
    int64_t moduleSamples() const { return moduleSamples_; }
    int64_t clippedSamples() const { return clippedSamples_; }

    void signalState(int32_t state) { instance_.signalState(state); }
    bool settled() const { return instance_.settled(); }
    void close();

private:
    static void shape(void* context, const float* in, float* out, uint32_t frames, float threshold);
    void count(const float* samples, uint32_t frames, float threshold);

    SaturatorInstance instance_;
    vorlix_effect::EffectChain chain_;
    bool counting_ = true;
    bool countsInShaper_;
    int64_t moduleSamples_ = 0;
    int64_t clippedSamples_ = 0;
};

}  // namespace vorlix_tool
