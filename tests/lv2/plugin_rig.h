// Buffers for one plug-in instance, wired the usual way (each port its own
// buffer), with sentinels in every output so a run that writes nothing shows.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lv2_host.h"
#include "sample_reference.h"

namespace lv2_test {

using namespace plugin_hosts::lv2;  // the LV2 host (tests/plugin_hosts/lv2_host.h)

constexpr float kSentinel = -1234.5f;

struct PluginShape {
    const char* uri;
    int channels;
    bool cvThreshold;
};

inline uint32_t inputPort(int channel) { return static_cast<uint32_t>(channel); }
inline uint32_t outputPort(const PluginShape& shape, int channel) { return static_cast<uint32_t>(shape.channels + channel); }
inline uint32_t thresholdPort(const PluginShape& shape) { return static_cast<uint32_t>(2 * shape.channels); }

// The control ports after the audio ones, in the parameters' order, then
// the latency output.
enum Control : uint32_t { kThresh = 0, kDrive, kOutput, kMix, kQuality, kEnabled, kLatency };
inline uint32_t controlPort(const PluginShape& shape, Control control) {
    return static_cast<uint32_t>(2 * shape.channels) + control;
}

// Noise with the inputs that matter at the edges of the curve mixed in:
// both zeros, both infinities, a subnormal, and values right at 2T.
inline std::vector<float> edgyNoise(size_t frames, float threshold, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-3.0f * threshold, 3.0f * threshold);
    std::vector<float> samples(frames);
    const float oddities[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e-41f, 2.0f * threshold,
                              -2.0f * threshold, std::nextafter(2.0f * threshold, 10.0f * threshold)};
    for (size_t k = 0; k < frames; ++k) {
        samples[k] = k % 13 == 5 ? oddities[(k / 13) % (sizeof oddities / sizeof oddities[0])] : values(random);
    }
    return samples;
}

struct PluginRig {
    PluginRig(const PluginShape& plugin, size_t frames) : shape(plugin) {
        for (int c = 0; c < shape.channels; ++c) {
            inputs.push_back(edgyNoise(frames, 0.5f, 7u + static_cast<uint32_t>(c)));
            outputs.emplace_back(frames, kSentinel);
        }
        thresholds.assign(shape.cvThreshold ? frames : 1, 0.5f);
    }

    void connect(PluginInstance& instance) {
        for (int c = 0; c < shape.channels; ++c) {
            instance.connect(inputPort(c), inputs[static_cast<size_t>(c)].data());
            instance.connect(outputPort(shape, c), outputs[static_cast<size_t>(c)].data());
        }
        instance.connect(thresholdPort(shape), thresholds.data());
    }

    // Empty when every channel's output holds, in its first n frames, the
    // curve of its input at `threshold`; else where and how it differs.
    std::string mismatch(float threshold, size_t n) const {
        for (int c = 0; c < shape.channels; ++c) {
            const auto ch = static_cast<size_t>(c);
            for (size_t k = 0; k < n; ++k) {
                const float want = vorlix_host::literalSaturate(inputs[ch][k], threshold);
                if (vorlix_host::sameSample(outputs[ch][k], want)) continue;
                std::ostringstream out;
                out << "channel " << c << ", frame " << k << ": input " << inputs[ch][k] << " gave " << outputs[ch][k]
                    << ", not " << want << " (T = " << threshold << ")";
                return out.str();
            }
        }
        return "";
    }

    PluginShape shape;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float> thresholds;  // one value, or one per frame for CV
};

const PluginShape kPlugins[] = {{kMonoUri, 1, false}, {kStereoUri, 2, false}, {kCvUri, 1, true}};

inline std::ostream& operator<<(std::ostream& out, const PluginShape& shape) { return out << shape.uri; }

// Index of the first sample of `got` that differs in bits from `want`, or -1.
inline long firstDifference(const std::vector<float>& got, const std::vector<float>& want, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        if (!vorlix_host::sameSample(got[k], want[k])) return static_cast<long>(k);
    }
    return -1;
}

}  // namespace lv2_test
