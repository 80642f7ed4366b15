// One VST3 plug-in instance's work: the adapter core for one or two
// channels, the parameters as a VST3 host sees them (positions 0..1,
// vst3_parameters.h), the saved state and the latency.
// vst3_instance.cpp wraps this in the interfaces a host queries (component,
// audio processor, edit controller: one object that is all of them).
//
// Threads: the host's main thread calls everything but process, which its
// audio thread calls (set_processing too, where a host calls it there). The
// core's values belong to whoever runs the audio; the main thread hands a
// state it loads to the next block through `handoff_`. The edit
// controller's values are the host's view of the parameters, apart from the
// processor's, as VST3 keeps them: the host moves them (and the processor,
// through process's parameter changes) itself. The saved state holds, for
// each parameter, whichever value the host set last, a value the controller
// was given included, while the audio still runs each value from its own
// frame.
//
// Latency: get_latency_samples is the latency of the Quality saved (the one
// the host set last), so it is new as soon as the host sets a new one. The
// host hears of a change through restart_component(kLatencyChanged) on its
// main thread: at once when the controller is given a Quality or a state
// is loaded; when only a block carried it, the block reports the Quality
// back among its output parameter changes (which hosts hand to the
// controller), and the next main-thread call of the controller's or of the
// component's state sends the restart.
#pragma once

#include <atomic>
#include <cstdint>

#include "parameter_handoff.h"
#include "parameter_state.h"
#include "parameters.h"
#include "saturator_core.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/edit_controller.h"

namespace vorlix_vst3 {

// travesty's result codes are Windows HRESULTs there (0x8000xxxx, beyond
// int32_t), small numbers elsewhere; v3_result is int32_t on both.
constexpr v3_result kResultOk = V3_OK;
constexpr v3_result kResultFalse = static_cast<v3_result>(V3_FALSE);
constexpr v3_result kInvalidArgument = static_cast<v3_result>(V3_INVALID_ARG);
constexpr v3_result kNotImplemented = static_cast<v3_result>(V3_NOT_IMPLEMENTED);
constexpr v3_result kNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);

class Vst3Saturator {
public:
    explicit Vst3Saturator(int channels);
    ~Vst3Saturator() { setHandler(nullptr); }
    Vst3Saturator(const Vst3Saturator&) = delete;
    Vst3Saturator& operator=(const Vst3Saturator&) = delete;

    int channels() const { return core_.channels(); }
    // The one speaker arrangement of each bus: mono, or left and right.
    v3_speaker_arrangement arrangement() const;

    // setup_processing: the rate the next activation opens at and the
    // longest block the host will send; false for a sample size other than
    // 32-bit float.
    bool setup(const v3_process_setup& setup) noexcept;
    // set_active: opens (allocating, main thread) or closes the core.
    bool setActive(bool active) noexcept;
    bool isActive() const { return core_.isOpen(); }
    // set_processing: a start clears the filters, the dry delay and the
    // moves, so that it starts as a fresh instance would (real-time).
    void setProcessing(bool processing) noexcept;
    // One block. Refused (kInvalidArgument), with nothing read or written,
    // for doubles and for a frame count below 0 or beyond setup's maximum.
    // An output channel is flagged silent exactly when it is all zeros; an
    // input flagged silent skips the module in Exact
    // (SaturatorCore::setSilentInputs).
    v3_result process(v3_process_data& data) noexcept;

    // The latency and the tail, in frames, of the Quality saved (main thread).
    uint32_t latency() noexcept;
    uint32_t tail() const noexcept;

    // The value the state holds of `id`: the latest the host set, by a
    // state, by the edit controller or by a block's parameter changes.
    float savedValue(uint32_t id) const noexcept { return saved_[id].load(std::memory_order_relaxed); }

    // IComponent's state: version 2 of parameter_state.h (1.1.0's loads too).
    v3_result saveState(v3_bstream** stream) noexcept;
    v3_result loadState(v3_bstream** stream) noexcept;

    // The edit controller's value of `id`, a position (0 for an id that is
    // no parameter's), and a new one: false for an id that is no
    // parameter's; a NaN is ignored.
    double controllerValue(uint32_t id) noexcept;
    bool setControllerValue(uint32_t id, double position) noexcept;
    // IEditController::set_component_state: the controller follows a
    // component state.
    v3_result followComponentState(v3_bstream** stream) noexcept;

    // set_component_handler (main thread): the host's handler, through which
    // the plug-in asks it to read the latency again; a reference held until
    // another is given, or null, or the instance is terminated.
    void setHandler(v3_component_handler** handler) noexcept;

private:
    void takePendingState(v3_param_changes** reported) noexcept;
    void save(uint32_t id, float value) noexcept { saved_[id].store(value, std::memory_order_relaxed); }
    // Main thread: restart_component(kLatencyChanged) if the latency saved
    // is not the one the host has.
    void announceLatency() noexcept;

    vorlix_adapter::SaturatorCore core_;
    double sampleRate_ = 48000.0;
    int32_t maxFrames_ = 0;
    vorlix_adapter::ParameterHandoff handoff_;
    std::atomic<double> controllerValues_[vorlix_adapter::kParameterCount];
    std::atomic<float> saved_[vorlix_adapter::kParameterCount];
    v3_component_handler** handler_ = nullptr;
    // The latency the host has: the one it read or was last told of. Written
    // on the main thread; the audio thread reads it to see whether a block's
    // Quality is news.
    std::atomic<uint32_t> hostsLatency_{0};
};

// The values a state in `stream` holds, read to its end: the verdict of
// readState, or wrongSize for a stream that fails.
vorlix_adapter::ReadState readState(v3_bstream** stream) noexcept;

}  // namespace vorlix_vst3
