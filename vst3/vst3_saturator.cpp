#include "vst3_saturator.h"

#include <cmath>

#include "parameter_state.h"
#include "parameters.h"

namespace vorlix_vst3 {

// The edit controller's value belongs to the host's main thread; nothing on
// the audio thread reads it. It is atomic so that a host reading it from
// another of its threads gets a whole value, and takes no lock on any target
// (a library call in its place would be a runtime the Windows plug-ins do
// not have).
static_assert(std::atomic<double>::is_always_lock_free, "the controller's value takes no lock");

namespace {

// The audio bus's buffers if it holds at least `channels` of them.
template <class Bus>
Bus* busWith(Bus* buses, int32_t count, int channels) {
    if (buses == nullptr || count < 1 || buses[0].num_channels < channels) return nullptr;
    return &buses[0];
}

// Applies the threshold's points of `changes` to `run`, each at its offset;
// the last point of a queue holds past the block. Whether there was one.
bool applyChanges(v3_param_changes** changes, vorlix_adapter::BlockRun& run) {
    if (changes == nullptr || *changes == nullptr) return false;
    bool applied = false;
    const v3_param_changes* list = v3_cpp_obj(changes);
    const int32_t queues = list->get_param_count(changes);
    for (int32_t q = 0; q < queues; ++q) {
        v3_param_value_queue** queue = list->get_param_data(changes, q);
        if (queue == nullptr || *queue == nullptr) continue;
        const v3_param_value_queue* points = v3_cpp_obj(queue);
        if (points->get_param_id(queue) != kThresholdParamId) continue;
        const int32_t count = points->get_point_count(queue);
        for (int32_t p = 0; p < count; ++p) {
            int32_t offset = 0;
            double value = 0.0;
            if (points->get_point(queue, p, &offset, &value) != kResultOk) continue;
            run.change(offset > 0 ? static_cast<uint32_t>(offset) : 0u, vorlix_adapter::kThreshold,
                       vorlix_adapter::valueAtPosition(vorlix_adapter::kThreshold, value));
            applied = true;
        }
    }
    return applied;
}

// The channels of `outputs` whose first `frames` samples are all zeros, as
// a bus's silence flags.
uint64_t silentChannels(float* const* outputs, int channels, uint32_t frames) {
    uint64_t silent = 0;
    for (int c = 0; c < channels; ++c) {
        const float* samples = outputs[c];
        if (samples == nullptr) continue;
        uint32_t k = 0;
        while (k < frames && samples[k] == 0.0f) ++k;
        if (k == frames) silent |= uint64_t{1} << c;
    }
    return silent;
}

}  // namespace

Vst3Saturator::Vst3Saturator(int channels)
    : core_(channels),
      controllerValue_(vorlix_adapter::positionOfValue(vorlix_adapter::kThreshold,
                                                       static_cast<double>(vorlix_adapter::kThresholdDefault))) {}

v3_speaker_arrangement Vst3Saturator::arrangement() const {
    return channels() == 2 ? static_cast<v3_speaker_arrangement>(V3_SPEAKER_L | V3_SPEAKER_R)
                           : static_cast<v3_speaker_arrangement>(V3_SPEAKER_M);
}

bool Vst3Saturator::setup(const v3_process_setup& setup) noexcept {
    if (setup.symbolic_sample_size != V3_SAMPLE_32) return false;
    sampleRate_ = setup.sample_rate;
    maxFrames_ = setup.max_block_size;
    return true;
}

bool Vst3Saturator::setActive(bool active) noexcept {
    if (!active) {
        core_.close();
        return true;
    }
    return core_.isOpen() || core_.open(sampleRate_, maxFrames_ > 0 ? static_cast<uint32_t>(maxFrames_) : 0u);
}

void Vst3Saturator::takePendingState(v3_param_changes** reported) noexcept {
    vorlix_adapter::ParameterValues pending;
    if (!handoff_.take(pending)) return;
    core_.set(pending);
    if (reported == nullptr || *reported == nullptr) return;
    // Tells the host the value the state brought, so its controller follows.
    v3_param_id id = kThresholdParamId;
    int32_t index = 0;
    v3_param_value_queue** queue = v3_cpp_obj(reported)->add_param_data(reported, &id, &index);
    if (queue == nullptr || *queue == nullptr) return;
    int32_t point = 0;
    v3_cpp_obj(queue)->add_point(
        queue, 0, vorlix_adapter::positionOfValue(vorlix_adapter::kThreshold, static_cast<double>(core_.threshold())),
        &point);
}

v3_result Vst3Saturator::process(v3_process_data& data) noexcept {
    if (data.symbolic_sample_size != V3_SAMPLE_32) return kInvalidArgument;
    // The host's buffers hold no more than it promised in setup_processing.
    if (data.nframes < 0 || data.nframes > maxFrames_) return kInvalidArgument;
    takePendingState(data.output_params);
    const int channels = core_.channels();
    const v3_audio_bus_buffers* in = busWith(data.inputs, data.num_input_buses, channels);
    v3_audio_bus_buffers* out = busWith(data.outputs, data.num_output_buses, channels);
    const float* const* inputs = in != nullptr ? in->channel_buffers_32 : nullptr;
    float* const* outputs = out != nullptr ? out->channel_buffers_32 : nullptr;
    const auto frames = static_cast<uint32_t>(data.nframes);
    core_.setSilentInputs(in != nullptr ? static_cast<uint32_t>(in->channel_silence_bitset) : 0u);
    vorlix_adapter::BlockRun run(core_, inputs, outputs, frames);
    const bool changed = applyChanges(data.input_params, run);
    run.finish();
    if (out != nullptr) {
        const bool written = core_.isOpen() && outputs != nullptr;
        out->channel_silence_bitset = written ? silentChannels(outputs, channels, frames) : 0;
    }
    if (changed) saved_.store(core_.threshold(), std::memory_order_relaxed);
    return kResultOk;
}

vorlix_adapter::ReadState readState(v3_bstream** stream) noexcept {
    if (stream == nullptr || *stream == nullptr) {
        return {vorlix_adapter::StateVerdict::wrongSize, vorlix_adapter::ParameterValues{}, 0};
    }
    return vorlix_adapter::readStateFrom([stream](uint8_t* to, size_t room) -> int64_t {
        int32_t step = 0;
        const v3_result result = v3_cpp_obj(stream)->read(stream, to, static_cast<int32_t>(room), &step);
        return result == kResultOk ? step : -1;
    });
}

v3_result Vst3Saturator::saveState(v3_bstream** stream) const noexcept {
    if (stream == nullptr || *stream == nullptr) return kInvalidArgument;
    const bool whole = vorlix_adapter::writeVersion1StateTo(
        savedThreshold(), [stream](uint8_t* from, size_t size) -> int64_t {
            int32_t step = 0;
            const v3_result result = v3_cpp_obj(stream)->write(stream, from, static_cast<int32_t>(size), &step);
            return result == kResultOk ? step : -1;
        });
    return whole ? kResultOk : kResultFalse;
}

v3_result Vst3Saturator::loadState(v3_bstream** stream) noexcept {
    const vorlix_adapter::ReadState state = readState(stream);
    if (!state.usable()) return kResultFalse;
    saved_.store(state.values.threshold, std::memory_order_relaxed);
    handoff_.offer(state.values);
    return kResultOk;
}

void Vst3Saturator::setControllerValue(double normalized) noexcept {
    if (std::isnan(normalized)) return;
    const double held = normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized;
    controllerValue_.store(held, std::memory_order_relaxed);
    // Saved from now on; the audio hears of it from the block that carries it.
    saved_.store(vorlix_adapter::usableThreshold(vorlix_adapter::valueAtPosition(vorlix_adapter::kThreshold, held)),
                 std::memory_order_relaxed);
}

void Vst3Saturator::setHandler(v3_component_handler** handler) noexcept {
    if (handler == handler_) return;
    if (handler != nullptr) v3_cpp_obj_ref(handler);
    if (handler_ != nullptr) v3_cpp_obj_unref(handler_);
    handler_ = handler;
}

v3_result Vst3Saturator::followComponentState(v3_bstream** stream) noexcept {
    const vorlix_adapter::ReadState state = readState(stream);
    if (!state.usable()) return kResultFalse;
    controllerValue_.store(
        vorlix_adapter::positionOfValue(vorlix_adapter::kThreshold, static_cast<double>(state.values.threshold)),
        std::memory_order_relaxed);
    return kResultOk;
}

}  // namespace vorlix_vst3
