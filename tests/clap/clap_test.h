// What the CLAP tests share: the CLAP host (tests/plugin_hosts/clap_host.h),
// the judges every plug-in test shares (tests/plugin_support/), and whole
// signals run through a plug-in with parameter events at their frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chain_reference.h"
#include "clap_host.h"
#include "samples.h"

namespace clap_test {

using namespace plugin_hosts;
using namespace plugin_hosts::clap;
using namespace plugin_test;

// The values set through flush, as a host sets them before it plays.
inline void setByFlush(Plugin& plugin, const Values& values) {
    EventList events;
    for (uint32_t id = 0; id < kParameterCount; ++id) events.add(0, static_cast<double>(values.get(id)), id);
    plugin.flush(events);
}

// `inputs` through `plugin` in blocks of `block` frames, each move an event
// at its frame in the block it falls in; the outputs, and each block's
// constant mask into `masks` if given. Each block must run (a claim of a
// constant output that is not is a failure of it).
inline Signals runThrough(Plugin& plugin, const Signals& inputs, const std::vector<Move>& moves, uint32_t block,
                          std::vector<uint64_t>* masks = nullptr) {
    const auto frames = static_cast<uint32_t>(inputs[0].size());
    Signals outputs(inputs.size(), std::vector<float>(frames, 0.0f));
    size_t next = 0;
    for (uint32_t at = 0; at < frames; at += block) {
        const uint32_t count = std::min(block, frames - at);
        EventList events;
        for (; next < moves.size() && moves[next].frame < at + count; ++next) {
            events.add(moves[next].frame - at, moves[next].sent, moves[next].id);
        }
        float* in[2] = {};
        float* out[2] = {};
        for (size_t c = 0; c < inputs.size(); ++c) {
            in[c] = const_cast<float*>(inputs[c].data()) + at;
            out[c] = outputs[c].data() + at;
        }
        EXPECT_EQ(plugin.process(in, out, count, &events), CLAP_PROCESS_CONTINUE) << "the block at frame " << at;
        if (masks != nullptr) masks->push_back(plugin.constantMask);
    }
    return outputs;
}

}  // namespace clap_test
