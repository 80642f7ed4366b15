// What a plug-in test checks its samples and states against, whatever the
// format: edgy noise in buffers the test owns, the module's own samples for
// it, and the bytes of the plug-ins' states (1.1.0's 12, and the 32 of all
// six parameters).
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

// The parameters by their ids, fixed for good: sessions store them.
enum ParameterId : uint32_t { kThreshold = 0, kDrive = 1, kOutput = 2, kMix = 3, kQuality = 4, kBypass = 5 };
constexpr uint32_t kParameterCount = 6;
// One past the last: an id no parameter has.
constexpr uint32_t kNoParameter = kParameterCount;

// The six parameters' values as hosts set them: the threshold, Drive and
// Output in dB, Mix in percent, Quality the index of its choice (0 Exact,
// 1 2x, 2 4x, 3 8x), Bypass 0 or 1; the defaults are 1.1.0's sound.
struct Values {
    float threshold = 0.5f;
    float drive = 0.0f;
    float output = 0.0f;
    float mix = 100.0f;
    float quality = 0.0f;
    float bypass = 0.0f;
    float get(uint32_t id) const;
    Values& set(uint32_t id, float value);
    bool operator==(const Values& other) const;
};

// 1.1.0's 12-byte state of `threshold` (version 1), with another version or
// tag if asked.
std::vector<uint8_t> stateOf(float threshold, uint32_t version = 1, const char* tag = "VXTH");
// The 32-byte state of all six (version 2, the values in the order of their
// ids), with another version if asked.
std::vector<uint8_t> stateOf(const Values& values, uint32_t version = 2);
// The values a state of either version holds (no check beyond its length).
Values valuesOfState(const std::vector<uint8_t>& bytes);

// 1.1.0's states a host may hand over, ours and not, and the threshold each
// leaves (3, as before the load, when refused); an accepted one leaves every
// other parameter at its default.
struct StateCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    float threshold;
};
std::vector<StateCase> stateCases();

// Version 2 states a host may hand over, ours and not, loaded over
// kValuesBefore, and the values each leaves (kValuesBefore when refused).
extern const Values kValuesBefore;
struct FullStateCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    Values values;
};
std::vector<FullStateCase> fullStateCases();

}  // namespace plugin_test
