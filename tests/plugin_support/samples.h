// What a plug-in test checks its samples and states against, whatever the
// format: edgy noise in buffers the test owns, the module's own samples for
// it, and the 12 bytes of the module's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plugin_test {

// One block's buffers: each channel's input (edgy noise) and output (a
// sentinel), with the pointer arrays a process call takes.
struct Buffers {
    Buffers(int channels, size_t frames, float threshold = 0.5f);
    float* const* inputs() { return inputPointers; }
    float* const* outputs() { return outputPointers; }
    std::vector<std::vector<float>> in, out;
    float* inputPointers[2] = {};
    float* outputPointers[2] = {};
};

// Noise over -3T..3T with the inputs that matter at the curve's edges mixed
// in: both zeros, both infinities, a subnormal, and values right at 2T.
std::vector<float> edgyNoise(size_t frames, float threshold, uint32_t seed);

// The module's samples for `input` at threshold `threshold`: the module
// library itself (vorlix.so, or the 32-bit vorlix.dll) driven through its
// own entry points in one call; in the x64 Windows build, which can load no
// module library of the host's (that one is 32-bit), the samples as
// host/sample_reference.h writes them out.
std::vector<float> moduleOutput(const std::vector<float>& input, float threshold);

// `input` run by the module in stretches [from, to) at their thresholds.
struct Stretch {
    uint32_t from, to;
    float threshold;
};
std::vector<float> moduleOutput(const std::vector<float>& input, const std::vector<Stretch>& stretches);

// Index of the first sample whose bits differ (both NaN counts as equal), or -1.
long firstDifference(const std::vector<float>& got, const std::vector<float>& want);

// Buffers shared the ways a host may share them: channel c's output is
// channel `source[c]`'s input (-1: its own output buffer).
struct Sharing {
    const char* name;
    int channels;
    int source[2];
};
extern const Sharing kSharings[5];

// The 12-byte state of `threshold`, with another version or tag if asked.
std::vector<uint8_t> stateOf(float threshold, uint32_t version = 1, const char* tag = "VXTH");

// States a host may hand over, ours and not, and the threshold each leaves
// (3, as before the load, when refused).
struct StateCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    float threshold;
};
std::vector<StateCase> stateCases();

}  // namespace plugin_test
