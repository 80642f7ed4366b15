#include "clap_saturator.h"

#include "parameter_state.h"

namespace vorlix_clap {

ClapSaturator::ClapSaturator(const clap_plugin_descriptor_t* descriptor, int channels, const clap_host_t* host)
    : plugin_{}, host_(host), core_(channels) {
    plugin_.desc = descriptor;
    plugin_.plugin_data = this;
}

bool thresholdChange(const clap_event_header_t* event, double& value) {
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE ||
        event->size < sizeof(clap_event_param_value_t)) {
        return false;
    }
    const auto* change = reinterpret_cast<const clap_event_param_value_t*>(event);
    if (change->param_id != kThresholdParamId) return false;
    value = change->value;
    return true;
}

bool ClapSaturator::init() noexcept {
    if (host_->get_extension == nullptr) return true;
    hostParams_ = static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
    hostThreadCheck_ =
        static_cast<const clap_host_thread_check_t*>(host_->get_extension(host_, CLAP_EXT_THREAD_CHECK));
    return true;
}

bool ClapSaturator::activate(double sampleRate, uint32_t maxFrames) noexcept {
    maxFrames_ = maxFrames;
    return core_.open(sampleRate, maxFrames);
}

void ClapSaturator::deactivate() noexcept { core_.close(); }

void ClapSaturator::takePendingState(const clap_output_events_t* out) noexcept {
    vorlix_adapter::ParameterValues pending;
    if (!handoff_.take(pending)) return;
    core_.set(pending);
    if (out == nullptr || out->try_push == nullptr) return;
    // Tells the host the value the state brought, so its view follows.
    clap_event_param_value_t change{};
    change.header = {sizeof change, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    change.param_id = kThresholdParamId;
    change.note_id = -1;
    change.port_index = -1;
    change.channel = -1;
    change.key = -1;
    change.value = static_cast<double>(core_.threshold());
    out->try_push(out, &change.header);
}

clap_process_status ClapSaturator::process(const clap_process_t& process) noexcept {
    if (process.frames_count > maxFrames_) return CLAP_PROCESS_ERROR;
    takePendingState(process.out_events);
    const auto channels = static_cast<uint32_t>(core_.channels());
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    if (process.audio_inputs_count > 0 && process.audio_inputs[0].channel_count >= channels) {
        inputs = process.audio_inputs[0].data32;
    }
    if (process.audio_outputs_count > 0 && process.audio_outputs[0].channel_count >= channels) {
        outputs = process.audio_outputs[0].data32;
        process.audio_outputs[0].constant_mask = 0;
    }
    vorlix_adapter::BlockRun run(core_, inputs, outputs, process.frames_count);
    const clap_input_events_t* events = process.in_events;
    const uint32_t eventCount = events != nullptr && events->size != nullptr ? events->size(events) : 0;
    for (uint32_t i = 0; i < eventCount; ++i) {
        double value = 0.0;
        const clap_event_header_t* event = events->get(events, i);
        if (thresholdChange(event, value)) run.change(event->time, vorlix_adapter::kThreshold, value);
    }
    run.finish();
    publish();
    return CLAP_PROCESS_CONTINUE;
}

void ClapSaturator::flush(const clap_input_events_t* in) noexcept {
    takePendingState(nullptr);
    const uint32_t eventCount = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < eventCount; ++i) {
        double value = 0.0;
        if (thresholdChange(in->get(in, i), value)) core_.set(vorlix_adapter::kThreshold, value);
    }
    publish();
}

bool ClapSaturator::save(const clap_ostream_t* stream) const noexcept {
    if (stream == nullptr || stream->write == nullptr) return false;
    return vorlix_adapter::writeVersion1StateTo(
        currentThreshold(), [stream](uint8_t* from, size_t size) { return stream->write(stream, from, size); });
}

bool ClapSaturator::load(const clap_istream_t* stream) noexcept {
    if (stream == nullptr || stream->read == nullptr) return false;
    const vorlix_adapter::ReadState state = vorlix_adapter::readStateFrom(
        [stream](uint8_t* to, size_t room) { return stream->read(stream, to, room); });
    if (!state.usable()) return false;
    const bool changed = state.values.threshold != currentThreshold();
    handoff_.offer(state.values);
    if (changed) rescanValues();
    return true;
}

void ClapSaturator::rescanValues() noexcept {
    if (hostParams_ == nullptr || hostParams_->rescan == nullptr) return;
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
    if (rescanWanted_.exchange(false, std::memory_order_acq_rel)) hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
}

}  // namespace vorlix_clap
