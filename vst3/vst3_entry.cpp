// The plug-in's exports, GetPluginFactory and the module entry and exit a
// host calls around it, and everything a VST3 host reaches from them: the
// factory with the mono and the stereo class, and each instance's
// interfaces. An instance is one object that is its own component, audio
// processor and edit controller (the host finds the controller by asking the
// component for it, as get_controller_class_id names none), so the
// controller needs no connection to the processor; it also answers the
// process-context requirements (it needs none). The class ids live in
// class_ids.h, the version comes from vst3/CMakeLists.txt.
//
// Written against travesty's plain C interfaces: in C++ an interface struct
// holds only its own methods, so each vtable here lays out the methods of
// its bases before its own, as a VST3 host calls them.
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

#include "class_ids.h"
#include "fixed_text.h"
#include "threshold_parameter.h"
#include "threshold_text.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "vst3_saturator.h"

#if defined(_WIN32)
#define VORLIX_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define VORLIX_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vorlix_vst3 {
namespace {

constexpr const char* kVendor = "The Vorlix authors";
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx|Distortion";
constexpr const char* kSdkVersion = "VST 3.7.4";
constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr int32_t kFactoryUnicode = 0x10;

struct ClassDescription {
    const uint8_t* id;
    const char* name;
    int channels;
};

const ClassDescription kClasses[] = {
    {kMonoClassId, "qz:Vorlix", 1},
    {kStereoClassId, "qz:Vorlix Stereo", 2},
};
constexpr int32_t kClassCount = sizeof kClasses / sizeof kClasses[0];

using vorlix_adapter::copyText;

// -------------------------------------------------------------- instance --
struct Instance;

// What a host holds of an instance: a pointer to one of these, whose first
// field is the interface's vtable.
struct Face {
    const void* vtable;
    Instance* owner;
};

struct ComponentVtable {
    v3_funknown unknown;
    v3_plugin_base base;
    v3_component component;
};
struct ProcessorVtable {
    v3_funknown unknown;
    v3_audio_processor processor;
};
struct ControllerVtable {
    v3_funknown unknown;
    v3_plugin_base base;
    v3_edit_controller controller;
};
struct RequirementsVtable {
    v3_funknown unknown;
    v3_process_context_requirements requirements;
};

extern const ComponentVtable kComponentVtable;
extern const ProcessorVtable kProcessorVtable;
extern const ControllerVtable kControllerVtable;
extern const RequirementsVtable kRequirementsVtable;

struct Instance {
    explicit Instance(int channels)
        : component{&kComponentVtable, this},
          processor{&kProcessorVtable, this},
          controller{&kControllerVtable, this},
          requirements{&kRequirementsVtable, this},
          saturator(channels) {}
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Face component, processor, controller, requirements;
    std::atomic<uint32_t> references{1};
    Vst3Saturator saturator;
};

Instance* of(void* self) { return static_cast<Face*>(self)->owner; }
Vst3Saturator& saturatorOf(void* self) { return of(self)->saturator; }

// ------------------------------------------------------------- funknown --
v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** object) {
    if (object == nullptr) return kInvalidArgument;
    Instance* instance = of(self);
    Face* face = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
        v3_tuid_match(iid, v3_component_iid)) {
        face = &instance->component;
    } else if (v3_tuid_match(iid, v3_audio_processor_iid)) {
        face = &instance->processor;
    } else if (v3_tuid_match(iid, v3_edit_controller_iid)) {
        face = &instance->controller;
    } else if (v3_tuid_match(iid, v3_process_context_requirements_iid)) {
        face = &instance->requirements;
    }
    if (face == nullptr) {
        *object = nullptr;
        return kNoInterface;
    }
    instance->references.fetch_add(1, std::memory_order_relaxed);
    *object = face;
    return kResultOk;
}

uint32_t V3_API ref(void* self) { return of(self)->references.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t V3_API unref(void* self) {
    Instance* instance = of(self);
    const uint32_t left = instance->references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete instance;
    return left;
}

// ---------------------------------------------------------- plugin base --
// Called once for the component and once more for the controller, the
// same object: both succeed.
v3_result V3_API initialize(void*, v3_funknown**) { return kResultOk; }

v3_result V3_API terminate(void* self) {
    saturatorOf(self).setActive(false);
    return kResultOk;
}

// ------------------------------------------------------------- component --
v3_result V3_API controllerClassId(void*, v3_tuid classId) {
    if (classId != nullptr) std::memset(classId, 0, sizeof(v3_tuid));
    return kResultFalse;  // none apart: the component is its controller
}

v3_result V3_API setIoMode(void*, int32_t) { return kNotImplemented; }

int32_t V3_API busCount(void*, int32_t mediaType, int32_t) { return mediaType == V3_AUDIO ? 1 : 0; }

bool isOurBus(int32_t mediaType, int32_t direction, int32_t index) {
    return mediaType == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT) && index == 0;
}

v3_result V3_API busInfo(void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) {
    if (info == nullptr || !isOurBus(mediaType, direction, index)) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    info->media_type = V3_AUDIO;
    info->direction = direction;
    info->channel_count = saturatorOf(self).channels();
    copyText(info->bus_name, direction == V3_INPUT ? "Input" : "Output");
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return kResultOk;
}

v3_result V3_API routingInfo(void*, v3_routing_info*, v3_routing_info*) { return kNotImplemented; }

v3_result V3_API activateBus(void*, int32_t mediaType, int32_t direction, int32_t index, v3_bool) {
    return isOurBus(mediaType, direction, index) ? kResultOk : kInvalidArgument;
}

v3_result V3_API setActive(void* self, v3_bool state) {
    return saturatorOf(self).setActive(state != 0) ? kResultOk : kResultFalse;
}

v3_result V3_API setState(void* self, v3_bstream** stream) { return saturatorOf(self).loadState(stream); }
v3_result V3_API getState(void* self, v3_bstream** stream) { return saturatorOf(self).saveState(stream); }

// ------------------------------------------------------- audio processor --
v3_result V3_API setBusArrangements(void* self, v3_speaker_arrangement* inputs, int32_t inputCount,
                                    v3_speaker_arrangement* outputs, int32_t outputCount) {
    const v3_speaker_arrangement ours = saturatorOf(self).arrangement();
    const bool same = inputCount == 1 && outputCount == 1 && inputs != nullptr && outputs != nullptr &&
                      inputs[0] == ours && outputs[0] == ours;
    return same ? kResultOk : kResultFalse;
}

v3_result V3_API busArrangement(void* self, int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) {
    if (arrangement == nullptr || !isOurBus(V3_AUDIO, direction, index)) return kInvalidArgument;
    *arrangement = saturatorOf(self).arrangement();
    return kResultOk;
}

v3_result V3_API canProcessSampleSize(void*, int32_t size) { return size == V3_SAMPLE_32 ? kResultOk : kResultFalse; }
uint32_t V3_API latencySamples(void*) { return 0; }

v3_result V3_API setupProcessing(void* self, v3_process_setup* setup) {
    if (setup == nullptr) return kInvalidArgument;
    return saturatorOf(self).setup(*setup) ? kResultOk : kResultFalse;
}

v3_result V3_API setProcessing(void*, v3_bool) { return kResultOk; }

v3_result V3_API process(void* self, v3_process_data* data) {
    if (data == nullptr) return kInvalidArgument;
    return saturatorOf(self).process(*data);
}

uint32_t V3_API tailSamples(void*) { return 0; }  // the curve holds nothing from one sample to the next

// ------------------------------------------------------- edit controller --
v3_result V3_API setComponentState(void* self, v3_bstream** stream) {
    return saturatorOf(self).followComponentState(stream);
}

// The controller keeps nothing of its own: all there is is the component's.
v3_result V3_API setControllerState(void*, v3_bstream**) { return kResultOk; }
v3_result V3_API getControllerState(void*, v3_bstream**) { return kResultOk; }

int32_t V3_API parameterCount(void*) { return 1; }

v3_result V3_API parameterInfo(void*, int32_t index, v3_param_info* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    info->param_id = kThresholdParamId;
    copyText(info->title, vorlix_adapter::kThresholdName);
    copyText(info->short_title, "Thresh");
    info->step_count = 0;
    info->default_normalised_value =
        vorlix_adapter::positionOfThreshold(static_cast<double>(vorlix_adapter::kThresholdDefault));
    info->unit_id = 0;  // the root unit
    info->flags = V3_PARAM_CAN_AUTOMATE;
    return kResultOk;
}

// The threshold the processor runs at for a normalized value: as float.
double plainOf(double normalized) {
    return static_cast<double>(vorlix_adapter::usableThreshold(vorlix_adapter::thresholdAtPosition(normalized)));
}

v3_result V3_API stringForValue(void*, v3_param_id id, double normalized, v3_str_128 output) {
    if (id != kThresholdParamId || output == nullptr) return kInvalidArgument;
    char text[32];
    if (!vorlix_adapter::writeThresholdText(plainOf(normalized), text, sizeof text)) return kResultFalse;
    copyText(output, sizeof(v3_str_128) / sizeof(int16_t), text);
    return kResultOk;
}

v3_result V3_API valueForString(void*, v3_param_id id, int16_t* input, double* output) {
    if (id != kThresholdParamId || input == nullptr || output == nullptr) return kInvalidArgument;
    char text[128];
    size_t k = 0;
    for (; k + 1 < sizeof text && input[k] != 0; ++k) {
        if (input[k] < 0 || input[k] > 127) return kResultFalse;
        text[k] = static_cast<char>(input[k]);
    }
    text[k] = '\0';
    double parsed = 0.0;
    if (!vorlix_adapter::readThresholdText(text, parsed)) return kResultFalse;
    *output = vorlix_adapter::positionOfThreshold(parsed);
    return kResultOk;
}

double V3_API normalizedToPlain(void*, v3_param_id id, double normalized) {
    return id == kThresholdParamId ? plainOf(normalized) : normalized;
}

double V3_API plainToNormalized(void*, v3_param_id id, double plain) {
    return id == kThresholdParamId ? vorlix_adapter::positionOfThreshold(plain) : plain;
}

double V3_API parameterNormalized(void* self, v3_param_id id) {
    return id == kThresholdParamId ? saturatorOf(self).controllerValue() : 0.0;
}

v3_result V3_API setParameterNormalized(void* self, v3_param_id id, double normalized) {
    if (id != kThresholdParamId) return kInvalidArgument;
    saturatorOf(self).setControllerValue(normalized);
    return kResultOk;
}

// Nothing here edits the parameter or restarts the component, so the host's
// handler is never called and not kept.
v3_result V3_API setComponentHandler(void*, v3_component_handler**) { return kResultOk; }

v3_plugin_view** V3_API createView(void*, const char*) { return nullptr; }  // the host's own controls

// ----------------------------------------- process context requirements --
uint32_t V3_API contextRequirements(void*) { return 0; }

const ComponentVtable kComponentVtable = {
    {queryInterface, ref, unref},
    {initialize, terminate},
    {controllerClassId, setIoMode, busCount, busInfo, routingInfo, activateBus, setActive, setState, getState},
};
const ProcessorVtable kProcessorVtable = {
    {queryInterface, ref, unref},
    {setBusArrangements, busArrangement, canProcessSampleSize, latencySamples, setupProcessing, setProcessing,
     process, tailSamples},
};
const ControllerVtable kControllerVtable = {
    {queryInterface, ref, unref},
    {initialize, terminate},
    {setComponentState, setControllerState, getControllerState, parameterCount, parameterInfo, stringForValue,
     valueForString, normalizedToPlain, plainToNormalized, parameterNormalized, setParameterNormalized,
     setComponentHandler, createView},
};
const RequirementsVtable kRequirementsVtable = {
    {queryInterface, ref, unref},
    {contextRequirements},
};

// --------------------------------------------------------------- factory --
struct FactoryVtable {
    v3_funknown unknown;
    v3_plugin_factory v1;
    v3_plugin_factory_2 v2;
    v3_plugin_factory_3 v3;
};

struct Factory {
    const FactoryVtable* vtable;
};

extern Factory gFactory;

v3_result V3_API factoryQueryInterface(void*, const v3_tuid iid, void** object) {
    if (object == nullptr) return kInvalidArgument;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
        v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
        *object = &gFactory;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// The factory is one static object: counting its references means nothing.
uint32_t V3_API factoryRef(void*) { return 1; }
uint32_t V3_API factoryUnref(void*) { return 1; }

v3_result V3_API factoryInfo(void*, v3_factory_info* info) {
    if (info == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    copyText(info->vendor, kVendor);
    info->flags = kFactoryUnicode;
    return kResultOk;
}

int32_t V3_API classCount(void*) { return kClassCount; }

// The three generations of class info share their fields; the later two add
// the same four, in 8-bit or in UTF-16 text.
template <typename Info>
v3_result describeClass(int32_t index, Info* info) {
    if (info == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClasses[index].id, sizeof(v3_tuid));
    info->cardinality = kManyInstances;
    copyText(info->category, kCategory);
    copyText(info->name, kClasses[index].name);
    if constexpr (!std::is_same_v<Info, v3_class_info>) {
        copyText(info->sub_categories, kSubCategories);
        copyText(info->vendor, kVendor);
        copyText(info->version, VORLIX_VERSION);
        copyText(info->sdk_version, kSdkVersion);
    }
    return kResultOk;
}

v3_result V3_API classInfo(void*, int32_t index, v3_class_info* info) { return describeClass(index, info); }
v3_result V3_API classInfo2(void*, int32_t index, v3_class_info_2* info) { return describeClass(index, info); }
v3_result V3_API classInfoUtf16(void*, int32_t index, v3_class_info_3* info) { return describeClass(index, info); }

v3_result V3_API setHostContext(void*, v3_funknown**) { return kResultOk; }

v3_result V3_API createInstance(void*, const v3_tuid classId, const v3_tuid iid, void** object) {
    if (object == nullptr) return kInvalidArgument;
    *object = nullptr;
    if (classId == nullptr || iid == nullptr) return kInvalidArgument;
    for (const ClassDescription& description : kClasses) {
        if (!v3_tuid_match(classId, description.id)) continue;
        auto* made = new (std::nothrow) Instance(description.channels);
        if (made == nullptr) return static_cast<v3_result>(V3_NOMEM);
        // The interface asked for holds a reference of its own; the one the
        // instance was made with goes, so a refusal frees it.
        const v3_result result = queryInterface(&made->component, iid, object);
        unref(&made->component);
        return result;
    }
    return kNoInterface;
}

const FactoryVtable kFactoryVtable = {
    {factoryQueryInterface, factoryRef, factoryUnref},
    {factoryInfo, classCount, classInfo, createInstance},
    {classInfo2},
    {classInfoUtf16, setHostContext},
};

Factory gFactory = {&kFactoryVtable};

}  // namespace
}  // namespace vorlix_vst3

// The plug-in's entry. Declared without V3_API: with no arguments the
// Windows x86 __stdcall and the plain C convention are the same call, and the
// name stays undecorated for GetProcAddress.
VORLIX_VST3_EXPORT void* GetPluginFactory() { return &vorlix_vst3::gFactory; }

#if defined(_WIN32)
// Nothing to set up or tear down: the factory is static data.
VORLIX_VST3_EXPORT bool InitDll() { return true; }
VORLIX_VST3_EXPORT bool ExitDll() { return true; }
#else
// What Linux hosts call right after loading the file and before freeing it.
VORLIX_VST3_EXPORT bool ModuleEntry(void*) { return true; }
VORLIX_VST3_EXPORT bool ModuleExit() { return true; }
#endif
