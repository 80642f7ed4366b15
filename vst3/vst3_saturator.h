// One VST3 plug-in instance's work: the adapter core for one or two
// channels, the threshold parameter as a VST3 host sees it (a normalized
// value 0..1 on the logarithmic scale) and the saved state.
// vst3_instance.cpp wraps this in the interfaces a host queries (component,
// audio processor, edit controller: one object that is all of them).
//
// Threads: the host's main thread calls everything but process, which its
// audio thread calls. The core's threshold belongs to whoever runs the
// audio; the main thread hands a state it loads to the next block through
// `handoff_`. The edit controller's value is the host's view of the
// parameter, apart from the processor's, as VST3 keeps them: the host moves
// it (and the processor, through process's parameter changes) itself. The
// saved state holds whichever the host set last, a value the controller was
// given included, while the audio still runs each value from its own frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "saturator_core.h"
#include "parameter_handoff.h"
#include "parameter_state.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/edit_controller.h"

namespace vorlix_vst3 {

// The threshold's parameter id, fixed for good: sessions store it.
constexpr v3_param_id kThresholdParamId = 0;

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
    // One block. Refused (kInvalidArgument), with nothing read or written,
    // for doubles and for a frame count below 0 or beyond setup's maximum.
    // An output channel is flagged silent exactly when it is all zeros; an
    // input flagged silent skips the module (SaturatorCore::setSilentInputs).
    v3_result process(v3_process_data& data) noexcept;

    // The threshold the state holds: the latest the host set, by a state, by
    // the edit controller or by a block's parameter changes.
    float savedThreshold() const noexcept { return saved_.load(std::memory_order_relaxed); }

    // IComponent's state: 1.1.0's 12 bytes (parameter_state.h), the
    // threshold alone.
    v3_result saveState(v3_bstream** stream) const noexcept;
    v3_result loadState(v3_bstream** stream) noexcept;

    // The edit controller's value of the parameter, normalized.
    double controllerValue() const noexcept { return controllerValue_.load(std::memory_order_relaxed); }
    void setControllerValue(double normalized) noexcept;
    // IEditController::set_component_state: the controller follows a
    // component state.
    v3_result followComponentState(v3_bstream** stream) noexcept;

    // set_component_handler (main thread): the host's handler, through which
    // the plug-in asks it to read the latency again; a reference held until
    // another is given, or null, or the instance is terminated.
    void setHandler(v3_component_handler** handler) noexcept;

private:
    void takePendingState(v3_param_changes** reported) noexcept;

    vorlix_adapter::SaturatorCore core_;
    double sampleRate_ = 48000.0;
    int32_t maxFrames_ = 0;
    vorlix_adapter::ParameterHandoff handoff_;
    std::atomic<double> controllerValue_;
    std::atomic<float> saved_{vorlix_adapter::kThresholdDefault};
    v3_component_handler** handler_ = nullptr;
};

// The values a state in `stream` holds, read to its end: the verdict of
// readState, or wrongSize for a stream that fails.
vorlix_adapter::ReadState readState(v3_bstream** stream) noexcept;

}  // namespace vorlix_vst3
