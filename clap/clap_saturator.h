// One CLAP plug-in instance: the adapter core for one or two channels, and
// the plug-in's side of the audio-ports, params, latency and state
// extensions.
//
// Threads: the host's main thread calls everything but process and reset
// (and flush while active), which its audio thread calls. The core's values
// belong to whoever runs the audio; the main thread sees them, and hands a
// state it loads to the next block, through `handoff_`.
//
// Latency: Quality sets it (the adapter's latency()). Changed while the
// plug-in is active (by a block's event, flush or a state), the plug-in asks
// for request_restart, once; the host reads the figure as it activates the
// plug-in, where the plug-in also calls the host's latency extension if the
// figure is not the one the host had (the one place where CLAP lets a
// plug-in's latency change).
#pragma once

#include <atomic>
#include <cstdint>

#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/thread-check.h"
#include "clap/plugin.h"
#include "clap/stream.h"
#include "parameter_handoff.h"
#include "saturator_core.h"

namespace vorlix_clap {

class ClapSaturator {
public:
    ClapSaturator(const clap_plugin_descriptor_t* descriptor, int channels, const clap_host_t* host);

    const clap_plugin_t* plugin() const { return &plugin_; }
    // The entry file fills in the callbacks.
    clap_plugin_t& callbacks() { return plugin_; }
    static ClapSaturator* of(const clap_plugin_t* plugin) { return static_cast<ClapSaturator*>(plugin->plugin_data); }

    // init: takes the host's params extension (through which a loaded state
    // that changes a value tells the host to read the values again), its
    // latency extension, and its thread check where the host offers them.
    bool init() noexcept;
    // A block longer than `maxFrames` is refused (CLAP_PROCESS_ERROR) with
    // nothing read or written: the host promised no more.
    bool activate(double sampleRate, uint32_t maxFrames) noexcept;
    void deactivate() noexcept;
    // Filters, dry delay and moves cleared: the next block starts afresh.
    void reset() noexcept { core_.reset(); }
    clap_process_status process(const clap_process_t& process) noexcept;
    // on_main_thread: the rescan that a load off the main thread asked for.
    void onMainThread() noexcept;

    int channels() const { return core_.channels(); }
    // A parameter's value as the main thread sees it: a loaded state not yet
    // applied, else the latest block's.
    float currentValue(uint32_t id) const noexcept { return handoff_.current().get(id); }
    // The latency extension (main thread): the frames the output lags the
    // input at the Quality as the main thread sees it.
    uint32_t latency() noexcept;
    // Applies the parameter events of `in` at once (no audio).
    void flush(const clap_input_events_t* in) noexcept;
    bool save(const clap_ostream_t* stream) const noexcept;
    bool load(const clap_istream_t* stream) noexcept;

private:
    // A loaded state, if one waits, into the core; whether one did.
    bool takePendingState(const clap_output_events_t* out) noexcept;
    void publish() noexcept { handoff_.publish(core_.values()); }
    // After Quality may have changed to one of `latency`: while active, a
    // restart asked for if the figure differs from the one the host
    // activated the plug-in with (inactive, the next activation tells).
    void followLatency(uint32_t latency) noexcept;
    // Tells the host that the values changed (rescan), on its main thread:
    // at once, or through request_callback when the host's thread check
    // says this is another thread.
    void rescanValues() noexcept;

    clap_plugin_t plugin_;
    const clap_host_t* host_;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_latency_t* hostLatency_ = nullptr;
    const clap_host_thread_check_t* hostThreadCheck_ = nullptr;
    std::atomic<bool> rescanWanted_{false};
    std::atomic<bool> active_{false};
    // The latency the host activated the plug-in with, and whether a
    // restart for another has been asked for since (audio thread, or the
    // main thread while inactive).
    uint32_t activeLatency_ = 0;
    std::atomic<bool> restartAsked_{false};
    // The latency the host last read or was told of (main thread).
    uint32_t hostsLatency_ = 0;
    uint32_t maxFrames_ = 0;
    vorlix_adapter::SaturatorCore core_;
    vorlix_adapter::ParameterHandoff handoff_;
};

// Whether `event` sets one of the parameters, and which to what.
bool parameterChange(const clap_event_header_t* event, uint32_t& id, double& value);

}  // namespace vorlix_clap
