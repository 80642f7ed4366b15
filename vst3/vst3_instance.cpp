// A VST3 instance: one object that is its own component, audio processor
// and edit controller (the host finds the controller by asking the
// component for it, as get_controller_class_id names none), so the
// controller needs no connection to the processor; it also answers the
// process-context requirements (it needs none). Each interface's slots are
// this object's on() overloads, found by the slots' names
// (interface_tables.h); the work itself is Vst3Saturator's.
#include "vst3_instance.h"

#include <atomic>
#include <cstring>
#include <new>

#include "fixed_text.h"
#include "interface_tables.h"
#include "parameters.h"
#include "vst3_parameters.h"
#include "vst3_saturator.h"

namespace vorlix_vst3 {
namespace {

using vorlix_adapter::copyText;

class Instance;

// What a host holds of an instance: a pointer to one of these, whose first
// field is the interface's table.
struct Face {
    const v3_funknown* table;
    Instance* owner;
};

extern const v3_component_cpp kComponentTable;
extern const v3_audio_processor_cpp kProcessorTable;
extern const v3_edit_controller_cpp kControllerTable;
extern const v3_process_context_requirements_cpp kRequirementsTable;

bool isOurBus(int32_t mediaType, int32_t direction, int32_t index) {
    return mediaType == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT) && index == 0;
}

class Instance {
public:
    explicit Instance(int channels) : saturator_(channels) {}
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    static Instance& of(void* self) { return *static_cast<Face*>(self)->owner; }

    // The interface `iid` into `object`, with a reference of its own.
    v3_result query(const v3_tuid iid, void** object);
    uint32_t release();

private:
    // The tables' functions, which call the slots' overloads below.
    template <class, auto, class>
    friend struct vorlix_vst3::SlotEntry;

    // The interfaces a host may ask for, each answered with one of the faces.
    struct Interface {
        const uint8_t* iid;
        Face Instance::*face;
    };
    static const Interface kInterfaces[];

    // --------------------------------------------- funknown (every face) --
    v3_result on(Slot<&v3_funknown::query_interface>, const v3_tuid iid, void** object) { return query(iid, object); }
    uint32_t on(Slot<&v3_funknown::ref>) { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t on(Slot<&v3_funknown::unref>) { return release(); }

    // --------------------------------- plugin base (component, controller) --
    // Called once for the component and once more for the controller, the
    // same object: both succeed.
    v3_result on(Slot<&v3_plugin_base::initialize>, v3_funknown**) { return kResultOk; }
    v3_result on(Slot<&v3_plugin_base::terminate>) {
        saturator_.setActive(false);
        saturator_.setHandler(nullptr);
        return kResultOk;
    }

    // ------------------------------------------------------------ component --
    v3_result on(Slot<&v3_component::get_controller_class_id>, v3_tuid classId) {
        if (classId != nullptr) std::memset(classId, 0, sizeof(v3_tuid));
        return kResultFalse;  // none apart: the component is its controller
    }
    v3_result on(Slot<&v3_component::set_io_mode>, int32_t) { return kNotImplemented; }
    int32_t on(Slot<&v3_component::get_bus_count>, int32_t mediaType, int32_t) { return mediaType == V3_AUDIO ? 1 : 0; }
    v3_result on(Slot<&v3_component::get_bus_info>, int32_t mediaType, int32_t direction, int32_t index,
                 v3_bus_info* info);
    v3_result on(Slot<&v3_component::get_routing_info>, v3_routing_info*, v3_routing_info*) { return kNotImplemented; }
    v3_result on(Slot<&v3_component::activate_bus>, int32_t mediaType, int32_t direction, int32_t index, v3_bool) {
        return isOurBus(mediaType, direction, index) ? kResultOk : kInvalidArgument;
    }
    v3_result on(Slot<&v3_component::set_active>, v3_bool state) {
        return saturator_.setActive(state != 0) ? kResultOk : kResultFalse;
    }
    v3_result on(Slot<&v3_component::set_state>, v3_bstream** stream) { return saturator_.loadState(stream); }
    v3_result on(Slot<&v3_component::get_state>, v3_bstream** stream) { return saturator_.saveState(stream); }

    // ------------------------------------------------------ audio processor --
    v3_result on(Slot<&v3_audio_processor::set_bus_arrangements>, v3_speaker_arrangement* inputs, int32_t inputCount,
                 v3_speaker_arrangement* outputs, int32_t outputCount) {
        const v3_speaker_arrangement ours = saturator_.arrangement();
        const bool same = inputCount == 1 && outputCount == 1 && inputs != nullptr && outputs != nullptr &&
                          inputs[0] == ours && outputs[0] == ours;
        return same ? kResultOk : kResultFalse;
    }
    v3_result on(Slot<&v3_audio_processor::get_bus_arrangement>, int32_t direction, int32_t index,
                 v3_speaker_arrangement* arrangement) {
        if (arrangement == nullptr || !isOurBus(V3_AUDIO, direction, index)) return kInvalidArgument;
        *arrangement = saturator_.arrangement();
        return kResultOk;
    }
    v3_result on(Slot<&v3_audio_processor::can_process_sample_size>, int32_t size) {
        return size == V3_SAMPLE_32 ? kResultOk : kResultFalse;
    }
    uint32_t on(Slot<&v3_audio_processor::get_latency_samples>) { return saturator_.latency(); }
    v3_result on(Slot<&v3_audio_processor::setup_processing>, v3_process_setup* setup) {
        if (setup == nullptr) return kInvalidArgument;
        return saturator_.setup(*setup) ? kResultOk : kResultFalse;
    }
    v3_result on(Slot<&v3_audio_processor::set_processing>, v3_bool processing) {
        saturator_.setProcessing(processing != 0);
        return kResultOk;
    }
    v3_result on(Slot<&v3_audio_processor::process>, v3_process_data* data) {
        if (data == nullptr) return kInvalidArgument;
        return saturator_.process(*data);
    }
    // In Exact none: the curve holds nothing from one sample to the next.
    uint32_t on(Slot<&v3_audio_processor::get_tail_samples>) { return saturator_.tail(); }

    // ------------------------------------------------------ edit controller --
    v3_result on(Slot<&v3_edit_controller::set_component_state>, v3_bstream** stream) {
        return saturator_.followComponentState(stream);
    }
    // The controller keeps nothing of its own: all there is is the component's.
    v3_result on(Slot<&v3_edit_controller::set_state>, v3_bstream**) { return kResultOk; }
    v3_result on(Slot<&v3_edit_controller::get_state>, v3_bstream**) { return kResultOk; }
    int32_t on(Slot<&v3_edit_controller::get_parameter_count>) {
        return static_cast<int32_t>(vorlix_adapter::kParameterCount);
    }
    v3_result on(Slot<&v3_edit_controller::get_parameter_info>, int32_t index, v3_param_info* info) {
        return info != nullptr && describeParameter(index, *info) ? kResultOk : kInvalidArgument;
    }
    v3_result on(Slot<&v3_edit_controller::get_parameter_string_for_value>, v3_param_id id, double normalized,
                 v3_str_128 output) {
        if (!vorlix_adapter::isParameter(id) || output == nullptr) return kInvalidArgument;
        return textAtPosition(id, normalized, output) ? kResultOk : kResultFalse;
    }
    v3_result on(Slot<&v3_edit_controller::get_parameter_value_for_string>, v3_param_id id, int16_t* input,
                 double* output) {
        if (!vorlix_adapter::isParameter(id) || input == nullptr || output == nullptr) return kInvalidArgument;
        return positionOfText(id, input, *output) ? kResultOk : kResultFalse;
    }
    double on(Slot<&v3_edit_controller::normalised_parameter_to_plain>, v3_param_id id, double normalized) {
        return vorlix_adapter::isParameter(id) ? plainAtPosition(id, normalized) : normalized;
    }
    double on(Slot<&v3_edit_controller::plain_parameter_to_normalised>, v3_param_id id, double plain) {
        return vorlix_adapter::isParameter(id) ? positionOfPlain(id, plain) : plain;
    }
    double on(Slot<&v3_edit_controller::get_parameter_normalised>, v3_param_id id) {
        return saturator_.controllerValue(id);
    }
    v3_result on(Slot<&v3_edit_controller::set_parameter_normalised>, v3_param_id id, double normalized) {
        return saturator_.setControllerValue(id, normalized) ? kResultOk : kInvalidArgument;
    }
    v3_result on(Slot<&v3_edit_controller::set_component_handler>, v3_component_handler** handler) {
        saturator_.setHandler(handler != nullptr && *handler != nullptr ? handler : nullptr);
        return kResultOk;
    }
    v3_plugin_view** on(Slot<&v3_edit_controller::create_view>, const char*) {
        return nullptr;  // the host's own controls
    }

    // ---------------------------------------- process context requirements --
    uint32_t on(Slot<&v3_process_context_requirements::get_process_context_requirements>) { return 0; }

    Face component_{&kComponentTable, this};
    Face processor_{&kProcessorTable, this};
    Face controller_{&kControllerTable, this};
    Face requirements_{&kRequirementsTable, this};
    std::atomic<uint32_t> references_{1};
    Vst3Saturator saturator_;
};

constexpr v3_component_cpp kComponentTable = componentTable<Instance>();
constexpr v3_audio_processor_cpp kProcessorTable = processorTable<Instance>();
constexpr v3_edit_controller_cpp kControllerTable = controllerTable<Instance>();
constexpr v3_process_context_requirements_cpp kRequirementsTable = requirementsTable<Instance>();

const Instance::Interface Instance::kInterfaces[] = {
    {v3_funknown_iid, &Instance::component_},
    {v3_plugin_base_iid, &Instance::component_},
    {v3_component_iid, &Instance::component_},
    {v3_audio_processor_iid, &Instance::processor_},
    {v3_edit_controller_iid, &Instance::controller_},
    {v3_process_context_requirements_iid, &Instance::requirements_},
};

v3_result Instance::query(const v3_tuid iid, void** object) {
    if (object == nullptr) return kInvalidArgument;
    for (const Interface& known : kInterfaces) {
        if (!v3_tuid_match(iid, known.iid)) continue;
        references_.fetch_add(1, std::memory_order_relaxed);
        *object = &(this->*known.face);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32_t Instance::release() {
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

v3_result Instance::on(Slot<&v3_component::get_bus_info>, int32_t mediaType, int32_t direction, int32_t index,
                       v3_bus_info* info) {
    if (info == nullptr || !isOurBus(mediaType, direction, index)) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    info->media_type = V3_AUDIO;
    info->direction = direction;
    info->channel_count = saturator_.channels();
    copyText(info->bus_name, direction == V3_INPUT ? "Input" : "Output");
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return kResultOk;
}

}  // namespace

v3_result makeInstance(int channels, const v3_tuid iid, void** object) noexcept {
    *object = nullptr;
    auto* made = new (std::nothrow) Instance(channels);
    if (made == nullptr) return static_cast<v3_result>(V3_NOMEM);
    // The interface asked for holds a reference of its own; the one the
    // instance was made with goes, so a refusal frees it.
    const v3_result result = made->query(iid, object);
    made->release();
    return result;
}

}  // namespace vorlix_vst3
