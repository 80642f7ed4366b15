// The plug-ins' core, for the render tests to judge render by: the
// adapter's SaturatorCore, which every plug-in format runs (the effect
// chain with one module instance per channel as its shaper, made through
// the module's own entry points), given the settings in the parameter
// table's units as a format hands them on. Built apart from the tests, as
// the plug-ins' code is built (without exceptions and RTTI), which
// GoogleTest's code is not.
#pragma once

#include <cstdint>
#include <memory>

namespace tool_test {

struct CoreSetting {
    int quality;  // the plug-ins' Quality: 0 Exact, 1 2x, 2 4x, 3 8x
    float drive, output;  // dB
    float mix;            // %
};

class PluginCore {
public:
    PluginCore(int channels, double sampleRate, const CoreSetting& setting);
    ~PluginCore();
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    bool ok() const;
    // What a format reports, in frames.
    uint32_t latency() const;
    // Frames [from, to) of every channel at `threshold` (inside the
    // plug-ins' range, which the core holds it to).
    void run(const float* const* inputs, float* const* outputs, uint32_t from, uint32_t to, float threshold);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tool_test
