/*
 * Runs one saturator instance for a CLAP host, turning the host's blocks, events and state streams
 * into calls on the adapter core. Each block first takes over a waiting loaded state, then passes
 * its parameter events in order to a BlockRun, and finally publishes the core's values through the
 * handoff if something changed. Saving, loading and latency queries work on the handoff and leave
 * the core alone. A change of latency while active leads to one restart request, and the
 * activation that follows adopts the new figure.
 */
#include "clap_saturator.h"

#include "parameter_state.h"

namespace vorlix_clap {

using vorlix_adapter::kParameterCount;
using vorlix_adapter::ParameterValues;

namespace {

// The frames the output lags the input at a Quality value.
uint32_t latencyAt(float quality) {
    return vorlix_effect::EffectChain::latencyOf(vorlix_adapter::factorOfQuality(static_cast<double>(quality)));
}

// Note, port, channel and key are -1, CLAP's wildcard, so the value applies to the whole plug-in.
// The event's time is 0, the start of the block, and a push the host refuses is not retried.
void reportValue(const clap_output_events_t* out, uint32_t id, float value) {
    clap_event_param_value_t change{};
    change.header = {sizeof change, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    change.param_id = id;
    change.note_id = -1;
    change.port_index = -1;
    change.channel = -1;
    change.key = -1;
    change.value = static_cast<double>(value);
    out->try_push(out, &change.header);
}

}  // namespace

// plugin_data points back at this object, so it must stay at one address for as long as the host
// holds plugin_.
ClapSaturator::ClapSaturator(const clap_plugin_descriptor_t* descriptor, int channels, const clap_host_t* host)
    : plugin_{}, host_(host), core_(channels) {
    plugin_.desc = descriptor;
    plugin_.plugin_data = this;
}

bool parameterChange(const clap_event_header_t* event, uint32_t& id, double& value) {
    // The event's space and type are checked before its size and the cast, since the same type
    // number can mean something else in another space. On false, id and value are left untouched.
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE ||
        event->size < sizeof(clap_event_param_value_t)) {
        return false;
    }
    const auto* change = reinterpret_cast<const clap_event_param_value_t*>(event);
    if (!vorlix_adapter::isParameter(change->param_id)) return false;
    id = change->param_id;
    value = change->value;
    return true;
}

bool ClapSaturator::init() noexcept {
    // A host without extensions is still accepted: the pointers stay null, and each use of them
    // checks for that or depends on an earlier check.
    if (host_->get_extension == nullptr) return true;
    hostParams_ = static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
    hostLatency_ = static_cast<const clap_host_latency_t*>(host_->get_extension(host_, CLAP_EXT_LATENCY));
    hostThreadCheck_ =
        static_cast<const clap_host_thread_check_t*>(host_->get_extension(host_, CLAP_EXT_THREAD_CHECK));
    return true;
}

bool ClapSaturator::activate(double sampleRate, uint32_t maxFrames) noexcept {
    maxFrames_ = maxFrames;
    if (!core_.open(sampleRate, maxFrames)) return false;
    // The first block runs at a state loaded while inactive, if one waits.
    activeLatency_ = latencyAt(handoff_.current().quality);
    restartAsked_.store(false, std::memory_order_relaxed);
    // Stored last with release, so a thread that sees active_ set in followLatency also sees the
    // new activeLatency_ and the cleared restart flag.
    active_.store(true, std::memory_order_release);
    // A host reads the latency as it activates a plug-in; one that had
    // another figure hears of the change here, where it may happen.
    if (activeLatency_ != hostsLatency_ && hostLatency_ != nullptr && hostLatency_->changed != nullptr) {
        hostsLatency_ = activeLatency_;
        hostLatency_->changed(host_);
    }
    return true;
}

void ClapSaturator::deactivate() noexcept {
    // Cleared before the core closes, so a latency change from here on asks for no restart.
    active_.store(false, std::memory_order_release);
    core_.close();
}

uint32_t ClapSaturator::latency() noexcept {
    // Remembering what the host was told keeps activate from announcing the same figure again.
    hostsLatency_ = latencyAt(handoff_.current().quality);
    return hostsLatency_;
}

bool ClapSaturator::takePendingState(const clap_output_events_t* out) noexcept {
    ParameterValues pending;
    if (!handoff_.take(pending)) return false;
    // A copy taken before the set, so the loop below can pick out the values that differ. What it
    // reports is read back from the core.
    const ParameterValues before = core_.values();
    core_.set(pending);
    if (out == nullptr || out->try_push == nullptr) return true;
    // Tells the host the values the state changed, so its view follows.
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        if (core_.value(id) != before.get(id)) reportValue(out, id, core_.value(id));
    }
    return true;
}

clap_process_status ClapSaturator::process(const clap_process_t& process) noexcept {
    // Checked before the pending state is taken, so a refused block leaves that state waiting for
    // the next one.
    if (process.frames_count > maxFrames_) return CLAP_PROCESS_ERROR;
    // Whether a value may have changed: only then is there news for the
    // main thread (the values) or the host (a restart).
    bool changed = takePendingState(process.out_events);
    const auto channels = static_cast<uint32_t>(core_.channels());
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    clap_audio_buffer_t* out = nullptr;
    // A port with fewer channels than the core leaves its pointer null, so the channel array is
    // not read past its end; a wider port is used for its first channels.
    if (process.audio_inputs_count > 0 && process.audio_inputs[0].channel_count >= channels) {
        inputs = process.audio_inputs[0].data32;
    }
    if (process.audio_outputs_count > 0 && process.audio_outputs[0].channel_count >= channels) {
        out = &process.audio_outputs[0];
        outputs = out->data32;
    }
    const uint32_t frames = process.frames_count;
    vorlix_adapter::BlockRun run(core_, inputs, outputs, frames);
    // Whether the block runs in more than one piece: the core knows the
    // silence of the last piece alone.
    bool split = false;
    const clap_input_events_t* events = process.in_events;
    const uint32_t eventCount = events != nullptr && events->size != nullptr ? events->size(events) : 0;
    for (uint32_t i = 0; i < eventCount; ++i) {
        uint32_t id = 0;
        double value = 0.0;
        const clap_event_header_t* event = events->get(events, i);
        if (!parameterChange(event, id, value)) continue;
        // In a block of 64 frames an event at 32 splits the run, while one at 0 or at 64 does not.
        split = split || (event->time > 0 && event->time < frames);
        changed = true;
        run.change(event->time, id, value);
    }
    run.finish();
    if (out != nullptr) {
        // Claimed constant only when every channel is all zeros, which the
        // core knows (a filter's tail is not silence).
        const bool silent = frames > 0 && !split && outputs != nullptr && core_.lastRunSilent();
        // One bit per channel: 1 for mono, 3 for stereo. Writing 0 otherwise clears whatever the
        // host left in the mask.
        out->constant_mask = silent ? (uint64_t{1} << channels) - 1 : 0;
    }
    if (changed) {
        publish();
        followLatency(core_.latency());
    }
    return CLAP_PROCESS_CONTINUE;
}

void ClapSaturator::flush(const clap_input_events_t* in) noexcept {
    takePendingState(nullptr);
    const uint32_t eventCount = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < eventCount; ++i) {
        uint32_t id = 0;
        double value = 0.0;
        if (parameterChange(in->get(in, i), id, value)) core_.set(id, value);
    }
    publish();
    followLatency(core_.latency());
}

void ClapSaturator::followLatency(uint32_t latency) noexcept {
    if (!active_.load(std::memory_order_acquire) || latency == activeLatency_) return;
    // The exchange lets only the first caller through; later changes stay quiet until activate
    // clears the flag.
    if (restartAsked_.exchange(true, std::memory_order_relaxed)) return;
    // Thread-safe: the host restarts the plug-in from its main thread.
    if (host_->request_restart != nullptr) host_->request_restart(host_);
}

bool ClapSaturator::save(const clap_ostream_t* stream) const noexcept {
    if (stream == nullptr || stream->write == nullptr) return false;
    return vorlix_adapter::writeStateTo(handoff_.current(),
                                        [stream](uint8_t* from, size_t size) { return stream->write(stream, from, size); });
}

bool ClapSaturator::load(const clap_istream_t* stream) noexcept {
    if (stream == nullptr || stream->read == nullptr) return false;
    const vorlix_adapter::ReadState state = vorlix_adapter::readStateFrom(
        [stream](uint8_t* to, size_t room) { return stream->read(stream, to, room); });
    if (!state.usable()) return false;
    // Compared before the offer, because current() gives the offered state afterwards and no
    // change would be seen.
    const bool changed = state.values != handoff_.current();
    handoff_.offer(state.values);
    if (changed) rescanValues();
    followLatency(latencyAt(state.values.quality));
    return true;
}

void ClapSaturator::rescanValues() noexcept {
    if (hostParams_ == nullptr || hostParams_->rescan == nullptr) return;
    // Without a thread check the call is taken to be on the main thread, and the rescan happens at
    // once.
    const bool elsewhere = hostThreadCheck_ != nullptr && hostThreadCheck_->is_main_thread != nullptr &&
                           !hostThreadCheck_->is_main_thread(host_);
    if (!elsewhere) {
        hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
        return;
    }
    rescanWanted_.store(true, std::memory_order_release);
    if (host_->request_callback != nullptr) host_->request_callback(host_);
}

void ClapSaturator::onMainThread() noexcept {
    // hostParams_ needs no check here, as rescanWanted_ is set only after rescanValues has found
    // it and its rescan. The exchange makes several requests end in one rescan.
    if (rescanWanted_.exchange(false, std::memory_order_acq_rel)) hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
}

}  // namespace vorlix_clap
