// One CLAP plug-in instance: the adapter core for one or two channels, and
// the plug-in's side of the audio-ports, params and state extensions.
//
// Threads: the host's main thread calls everything but process (and flush
// while active), which its audio thread calls. The core's threshold belongs
// to whoever runs the audio; the main thread sees it, and hands a state it
// loads to the next block, through `handoff_`.
#pragma once

#include <atomic>
#include <cstdint>

#include "clap/ext/params.h"
#include "clap/ext/thread-check.h"
#include "clap/plugin.h"
#include "clap/stream.h"
#include "saturator_core.h"
#include "parameter_handoff.h"

namespace vorlix_clap {

// The threshold's parameter id, fixed for good: sessions store it.
constexpr clap_id kThresholdParamId = 0;

class ClapSaturator {
public:
    ClapSaturator(const clap_plugin_descriptor_t* descriptor, int channels, const clap_host_t* host);

    const clap_plugin_t* plugin() const { return &plugin_; }
    // The entry file fills in the callbacks.
    clap_plugin_t& callbacks() { return plugin_; }
    static ClapSaturator* of(const clap_plugin_t* plugin) { return static_cast<ClapSaturator*>(plugin->plugin_data); }

    // init: takes the host's params extension, through which a loaded state
    // that changes the threshold tells the host to read it again, and its
    // thread check where the host offers one.
    bool init() noexcept;
    // A block longer than `maxFrames` is refused (CLAP_PROCESS_ERROR) with
    // nothing read or written: the host promised no more.
    bool activate(double sampleRate, uint32_t maxFrames) noexcept;
    void deactivate() noexcept;
    clap_process_status process(const clap_process_t& process) noexcept;
    // on_main_thread: a rescan that a load off the main thread asked for.
    void onMainThread() noexcept;

    int channels() const { return core_.channels(); }
    // The threshold as the main thread sees it: a loaded state not yet
    // applied, else the latest block's.
    float currentThreshold() const noexcept { return handoff_.current().threshold; }
    // Applies the parameter events of `in` at once (no audio).
    void flush(const clap_input_events_t* in) noexcept;
    bool save(const clap_ostream_t* stream) const noexcept;
    bool load(const clap_istream_t* stream) noexcept;

private:
    void takePendingState(const clap_output_events_t* out) noexcept;
    void publish() noexcept { handoff_.publish(core_.values()); }
    // Tells the host that the threshold's value changed, on the main thread:
    // at once, or through request_callback when the host's thread check says
    // this is another thread.
    void rescanValues() noexcept;

    clap_plugin_t plugin_;
    const clap_host_t* host_;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_thread_check_t* hostThreadCheck_ = nullptr;
    std::atomic<bool> rescanWanted_{false};
    uint32_t maxFrames_ = 0;
    vorlix_adapter::SaturatorCore core_;
    vorlix_adapter::ParameterHandoff handoff_;
};

// Whether `event` sets the threshold, and to what.
bool thresholdChange(const clap_event_header_t* event, double& value);

}  // namespace vorlix_clap
