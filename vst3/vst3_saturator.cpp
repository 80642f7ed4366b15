#include "vst3_saturator.h"

#include <cmath>

#include "vst3_parameters.h"

namespace vorlix_vst3 {

using vorlix_adapter::isParameter;
using vorlix_adapter::kParameterCount;
using vorlix_adapter::kQuality;
using vorlix_adapter::ParameterValues;

// The edit controller's values belong to the host's main thread; nothing on
// the audio thread reads them. They are atomic so that a host reading them
// from another of its threads gets a whole value, and take no lock on any
// target (a library call in their place would be a runtime the Windows
// plug-ins do not have).
static_assert(std::atomic<double>::is_always_lock_free, "the controller's values take no lock");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the latency takes no lock");

namespace {

// The audio bus's buffers if it holds at least `channels` of them.
template <class Bus>
Bus* busWith(Bus* buses, int32_t count, int channels) {
    if (buses == nullptr || count < 1 || buses[0].num_channels < channels) return nullptr;
    return &buses[0];
}

uint32_t latencyAt(float quality) {
    return vorlix_effect::EffectChain::latencyOf(vorlix_adapter::factorOfQuality(static_cast<double>(quality)));
}

// The points of a block's parameter changes, all queues' together in the
// order of their offsets, queues of no parameter of ours left out. A host
// keeps each queue in the order of its offsets; of two points on one frame,
// the one of the queue listed first goes first. Nothing allocated.
class PointsInOrder {
public:
    explicit PointsInOrder(v3_param_changes** changes) {
        if (changes == nullptr || *changes == nullptr) return;
        const v3_param_changes* list = v3_cpp_obj(changes);
        const int32_t queues = list->get_param_count(changes);
        for (int32_t q = 0; q < queues && count_ < kMaxQueues; ++q) {
            v3_param_value_queue** queue = list->get_param_data(changes, q);
            if (queue == nullptr || *queue == nullptr) continue;
            const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
            if (!isParameter(id)) continue;
            Cursor& cursor = cursors_[count_++];
            cursor.queue = queue;
            cursor.id = id;
            cursor.count = v3_cpp_obj(queue)->get_point_count(queue);
            cursor.read = 0;
            cursor.offset = 0;
            cursor.position = 0.0;
            advance(cursor);
        }
    }

    // The next point: its offset (one before the block at 0), its parameter
    // and its position; false when none is left.
    bool next(uint32_t& offset, uint32_t& id, double& position) {
        Cursor* first = nullptr;
        for (int32_t k = 0; k < count_; ++k) {
            Cursor& cursor = cursors_[k];
            if (cursor.holding && (first == nullptr || cursor.offset < first->offset)) first = &cursor;
        }
        if (first == nullptr) return false;
        offset = first->offset > 0 ? static_cast<uint32_t>(first->offset) : 0u;
        id = first->id;
        position = first->position;
        advance(*first);
        return true;
    }

private:
    static constexpr int32_t kMaxQueues = 16;
    // Left unset until a queue is taken (a block's cost is the queues it has).
    struct Cursor {
        v3_param_value_queue** queue;
        uint32_t id;
        int32_t count;
        int32_t read;  // the points read so far
        bool holding;  // offset and position are a point not yet taken
        int32_t offset;
        double position;
    };

    // Reads the queue's next point that it gives, if any.
    static void advance(Cursor& cursor) {
        cursor.holding = false;
        while (!cursor.holding && cursor.read < cursor.count) {
            const int32_t p = cursor.read++;
            cursor.holding =
                v3_cpp_obj(cursor.queue)->get_point(cursor.queue, p, &cursor.offset, &cursor.position) == kResultOk;
        }
    }

    Cursor cursors_[kMaxQueues];  // the first count_ in use
    int32_t count_ = 0;
};

// Adds one point for `id` at frame 0 of the block's output changes.
void report(v3_param_changes** reported, uint32_t id, double position) {
    if (reported == nullptr || *reported == nullptr) return;
    v3_param_id asked = id;
    int32_t index = 0;
    v3_param_value_queue** queue = v3_cpp_obj(reported)->add_param_data(reported, &asked, &index);
    if (queue == nullptr || *queue == nullptr) return;
    int32_t point = 0;
    v3_cpp_obj(queue)->add_point(queue, 0, position, &point);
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

Vst3Saturator::Vst3Saturator(int channels) : core_(channels) {
    const ParameterValues defaults;
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        controllerValues_[id].store(positionOfPlain(id, static_cast<double>(defaults.get(id))),
                                    std::memory_order_relaxed);
        saved_[id].store(defaults.get(id), std::memory_order_relaxed);
    }
}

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

void Vst3Saturator::setProcessing(bool processing) noexcept {
    if (processing) core_.reset();
}

void Vst3Saturator::takePendingState(v3_param_changes** reported) noexcept {
    ParameterValues pending;
    if (!handoff_.take(pending)) return;
    const ParameterValues before = core_.values();
    core_.set(pending);
    // Tells the host the values the state changed, so its controller follows.
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        if (core_.value(id) != before.get(id)) report(reported, id, positionOfPlain(id, core_.value(id)));
    }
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
    const float qualityBefore = core_.value(kQuality);
    core_.setSilentInputs(in != nullptr ? static_cast<uint32_t>(in->channel_silence_bitset) : 0u);
    vorlix_adapter::BlockRun run(core_, inputs, outputs, frames);
    uint32_t changed = 0;  // bit k: parameter k had a point
    bool split = false;    // run in more than one piece
    PointsInOrder points(data.input_params);
    uint32_t offset = 0;
    uint32_t id = 0;
    double position = 0.0;
    while (points.next(offset, id, position)) {
        run.change(offset, id, plainAtPosition(id, position));
        changed |= 1u << id;
        split = split || (offset > 0 && offset < frames);
    }
    run.finish();
    if (out != nullptr) {
        const bool written = core_.isOpen() && outputs != nullptr;
        // The core knows the silence of its last piece at no cost; else each
        // channel is looked at (a filter's tail is not silence either way).
        const bool silent = written && !split && frames > 0 && core_.lastRunSilent();
        const uint64_t all = (uint64_t{1} << channels) - 1;
        out->channel_silence_bitset = !written ? 0 : silent ? all : silentChannels(outputs, channels, frames);
    }
    if (changed == 0) return kResultOk;
    for (uint32_t k = 0; k < kParameterCount; ++k) {
        if ((changed >> k & 1u) != 0) save(k, core_.value(k));
    }
    // A Quality that only this block brought: reported back, so that the
    // host hands it to the controller, whose next call tells the host.
    const float quality = core_.value(kQuality);
    if (quality != qualityBefore && latencyAt(quality) != hostsLatency_.load(std::memory_order_relaxed)) {
        report(data.output_params, kQuality, positionOfPlain(kQuality, static_cast<double>(quality)));
    }
    return kResultOk;
}

uint32_t Vst3Saturator::latency() noexcept {
    const uint32_t latency = latencyAt(savedValue(kQuality));
    hostsLatency_.store(latency, std::memory_order_relaxed);
    return latency;
}

uint32_t Vst3Saturator::tail() const noexcept {
    return vorlix_effect::EffectChain::tailOf(vorlix_adapter::factorOfQuality(static_cast<double>(savedValue(kQuality))));
}

void Vst3Saturator::announceLatency() noexcept {
    const uint32_t latency = latencyAt(savedValue(kQuality));
    if (handler_ == nullptr || latency == hostsLatency_.load(std::memory_order_relaxed)) return;
    hostsLatency_.store(latency, std::memory_order_relaxed);
    v3_cpp_obj(handler_)->restart_component(handler_, V3_RESTART_LATENCY_CHANGED);
}

vorlix_adapter::ReadState readState(v3_bstream** stream) noexcept {
    if (stream == nullptr || *stream == nullptr) {
        return {vorlix_adapter::StateVerdict::wrongSize, ParameterValues{}, 0};
    }
    return vorlix_adapter::readStateFrom([stream](uint8_t* to, size_t room) -> int64_t {
        int32_t step = 0;
        const v3_result result = v3_cpp_obj(stream)->read(stream, to, static_cast<int32_t>(room), &step);
        return result == kResultOk ? step : -1;
    });
}

v3_result Vst3Saturator::saveState(v3_bstream** stream) noexcept {
    if (stream == nullptr || *stream == nullptr) return kInvalidArgument;
    announceLatency();
    ParameterValues values;
    for (uint32_t id = 0; id < kParameterCount; ++id) values.set(id, static_cast<double>(savedValue(id)));
    const bool whole = vorlix_adapter::writeStateTo(values, [stream](uint8_t* from, size_t size) -> int64_t {
        int32_t step = 0;
        const v3_result result = v3_cpp_obj(stream)->write(stream, from, static_cast<int32_t>(size), &step);
        return result == kResultOk ? step : -1;
    });
    return whole ? kResultOk : kResultFalse;
}

v3_result Vst3Saturator::loadState(v3_bstream** stream) noexcept {
    const vorlix_adapter::ReadState state = readState(stream);
    if (!state.usable()) return kResultFalse;
    for (uint32_t id = 0; id < kParameterCount; ++id) save(id, state.values.get(id));
    handoff_.offer(state.values);
    announceLatency();
    return kResultOk;
}

double Vst3Saturator::controllerValue(uint32_t id) noexcept {
    if (!isParameter(id)) return 0.0;
    announceLatency();
    return controllerValues_[id].load(std::memory_order_relaxed);
}

bool Vst3Saturator::setControllerValue(uint32_t id, double position) noexcept {
    if (!isParameter(id)) return false;
    if (std::isnan(position)) return true;
    const double held = position < 0.0 ? 0.0 : position > 1.0 ? 1.0 : position;
    controllerValues_[id].store(held, std::memory_order_relaxed);
    // Saved from now on; the audio hears of it from the block that carries it.
    save(id, static_cast<float>(plainAtPosition(id, held)));
    announceLatency();
    return true;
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
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        controllerValues_[id].store(positionOfPlain(id, static_cast<double>(state.values.get(id))),
                                    std::memory_order_relaxed);
    }
    announceLatency();
    return kResultOk;
}

}  // namespace vorlix_vst3
