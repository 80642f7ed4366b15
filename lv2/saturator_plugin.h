// The LV2 plug-in instance: one or two audio channels, then a control port
// for each parameter of the table (format_adapter/parameters.h) in its
// order, the threshold a CV input in the CV plug-in, and the latency output,
// over the adapter core that every format shares. Everything the host may
// get wrong is settled there or here, before the module sees it.
#pragma once

#include <cstdint>

#include "parameters.h"
#include "saturator_core.h"

namespace vorlix_lv2 {

// The value of parameter `id` for a port's value: held to the range, the
// default for a NaN or an unconnected port (null). The enabled port
// carries 1 - Bypass, read as LV2 reads a toggle (above 0: enabled).
float parameterOfPort(uint32_t id, const float* port);

class SaturatorPlugin {
public:
    static constexpr int kMaxChannels = vorlix_adapter::SaturatorCore::kMaxChannels;

    // Null for a refused channel count or sample rate (zero, negative or not
    // finite), or when the module cannot be made or an allocation fails.
    // Everything it runs with is allocated here.
    static SaturatorPlugin* create(int channels, double sampleRate) noexcept;

    // Ports: inputs 0..n-1, outputs n..2n-1, the parameters from 2n on in
    // the table's order, then the latency output.
    void connect(uint32_t port, void* data) noexcept;
    // A fresh start, as a host expects after activate: the filters and the
    // dry delay cleared, and the first run at the ports' values with no move.
    void activate() noexcept;
    void deactivate() noexcept { active_ = false; }
    // Real-time: reads every control port once, from the run's first frame
    // (Drive, Output and Mix move from there, a Quality change fades), runs
    // the core, and writes the latency of the Quality set. Before activate
    // it touches nothing; with 0 frames it writes only the latency; with an
    // audio port unconnected it writes silence to the connected outputs.
    void run(uint32_t frames) noexcept;

private:
    // A port's value as its bits, wider than a float so that an unconnected
    // port has a reading of its own. A port whose reading is the one the
    // last run took sets nothing: the value it gives depends on the reading
    // alone, and a plain run then costs what it did with one port.
    using PortReading = uint64_t;
    static constexpr PortReading kUnconnected = PortReading{1} << 32;
    static constexpr PortReading kNotRead = PortReading{1} << 33;
    static PortReading readingOf(const float* port) noexcept;

    explicit SaturatorPlugin(int channels) : core_(channels) {
        for (PortReading& reading : lastReadings_) reading = kNotRead;
    }

    vorlix_adapter::SaturatorCore core_;
    bool active_ = false;
    const float* inputs_[kMaxChannels] = {};
    float* outputs_[kMaxChannels] = {};
    const float* parameterPorts_[vorlix_adapter::kParameterCount] = {};
    float* latencyPort_ = nullptr;
    PortReading lastReadings_[vorlix_adapter::kParameterCount];
};

}  // namespace vorlix_lv2
