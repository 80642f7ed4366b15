// What the VST3 tests share: the VST3 host (tests/plugin_hosts/vst3_host.h),
// the judges every plug-in test shares (tests/plugin_support/), and whole
// signals run through an instance with parameter changes at their offsets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chain_reference.h"
#include "samples.h"
#include "vst3_host.h"

namespace vst3_test {

using namespace plugin_hosts;
using namespace plugin_hosts::vst3;
using namespace plugin_test;

// The values set as a host sets them before it plays: points at frame 0
// of a block of no audio.
inline void setByPoints(Plugin& plugin, const Values& values) {
    ParameterChanges changes;
    for (uint32_t id = 0; id < kParameterCount; ++id) changes.add(0, positionOf(id, values.get(id)), id);
    plugin.process(nullptr, nullptr, 0, &changes, nullptr, false);
}

// `inputs` through `plugin` in blocks of `block` frames, each move a point
// (its position, computed here) at its offset in the block it falls in; the
// outputs, and each block's output silence flags into `flags` if given.
inline Signals runThrough(Plugin& plugin, const Signals& inputs, const std::vector<Move>& moves, uint32_t block,
                          std::vector<uint64_t>* flags = nullptr) {
    const auto frames = static_cast<uint32_t>(inputs[0].size());
    Signals outputs(inputs.size(), std::vector<float>(frames, 0.0f));
    size_t next = 0;
    for (uint32_t at = 0; at < frames; at += block) {
        const uint32_t count = std::min(block, frames - at);
        ParameterChanges changes;
        for (; next < moves.size() && moves[next].frame < at + count; ++next) {
            changes.add(moves[next].frame - at, positionOf(moves[next].id, moves[next].sent), moves[next].id);
        }
        float* in[2] = {};
        float* out[2] = {};
        for (size_t c = 0; c < inputs.size(); ++c) {
            in[c] = const_cast<float*>(inputs[c].data()) + at;
            out[c] = outputs[c].data() + at;
        }
        EXPECT_EQ(plugin.process(in, out, count, &changes), kOk) << "the block at frame " << at;
        if (flags != nullptr) flags->push_back(plugin.lastSilenceFlags);
    }
    return outputs;
}

}  // namespace vst3_test
