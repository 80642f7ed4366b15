// A small VST3 host, for the tests and the benchmark: it loads the bundle's
// binary (dlopen, or LoadLibrary on Windows) by its exports (module entry,
// GetPluginFactory), makes instances through the factory as a host does (the
// component, then the processor and the controller asked of it) and runs
// them on buffers, parameter changes and streams its caller owns. It calls
// the plug-in through travesty's interfaces by their slots' names, and its
// own objects are travesty's tables filled by name, so it shares no code
// with the plug-in. The host's side of process allocates nothing (the
// parameter changes are fixed arrays), so the allocation tests watch the
// plug-in alone. ComponentHandler is the host's side of the edit
// controller, which notes every edit and restart the plug-in asks for.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "shared_object.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

namespace plugin_hosts::vst3 {

struct ClassShape {
    const char* uid;  // the class id as hosts print it: its four words in hex
    const char* name;
    int channels;
};

constexpr ClassShape kClasses[] = {{"C1F6C23A83B9E542D6D5ECCD61B3921A", "qz:Vorlix", 1},
                                   {"0E86FC18124EDB33C987FA2AF2B570F1", "qz:Vorlix Stereo", 2}};

inline std::ostream& operator<<(std::ostream& out, const ClassShape& shape) { return out << shape.name; }

// A TUID from its four words in hex, laid out as V3_ID lays it out here, and back.
void tuidOf(const char* uid, v3_tuid id);
std::string uidOf(const v3_tuid id);

// What travesty's result codes are as v3_result.
constexpr v3_result kOk = V3_OK;
constexpr v3_result kFalse = static_cast<v3_result>(V3_FALSE);
constexpr v3_result kInvalidArg = static_cast<v3_result>(V3_INVALID_ARG);
constexpr v3_result kNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);

// The bundle's binary loaded and entered; left and unloaded with the object.
class Vst3File {
public:
    explicit Vst3File(const std::string& path = VORLIX_VST3_BINARY);
    ~Vst3File();
    Vst3File(const Vst3File&) = delete;
    Vst3File& operator=(const Vst3File&) = delete;

    bool ok() const { return factory != nullptr; }
    v3_plugin_factory** factory = nullptr;
    const v3_plugin_factory* v1() const { return v3_cpp_obj(factory); }
    v3_plugin_factory_2** factory2 = nullptr;
    v3_plugin_factory_3** factory3 = nullptr;
    const void* someCode = nullptr;  // an address inside the plug-in's code

private:
    SharedObject object_;
    bool entered_ = false;
};

// The threshold's position 0..1 on the logarithmic scale, computed here.
double positionOf(double threshold);
// The position of a value of parameter `id` (0 the threshold, then Drive,
// Output, Mix, Quality, Bypass), computed here: the threshold's as above,
// every other's linear over its range (a stepped one's step k of n at
// k / n), held to 0..1; a NaN stays one.
double positionOf(v3_param_id id, double value);

// Parameter changes for one block as a host hands them over, with room
// fixed beforehand (8 queues of 64 points): queues of points, in the order
// added.
class ParameterChanges {
public:
    static constexpr int32_t kQueues = 8;
    ParameterChanges();
    void add(int64_t offset, double position, v3_param_id id = 0);
    v3_param_changes** changes();
    // The points of the queue for `id` (offset, value), as the plug-in left them.
    std::vector<std::pair<int32_t, double>> points(v3_param_id id = 0) const;
    int32_t queueCount() const { return queueCount_; }

    struct Queue;
    // What the plug-in holds: a pointer to the table, first.
    struct Face {
        const v3_param_changes_cpp* table;
        ParameterChanges* owner;
    };
    struct QueueFace {
        const v3_param_value_queue_cpp* table;
        Queue* owner;
    };
    struct Queue {
        QueueFace face;
        v3_param_id id;
        int32_t count;
        int32_t offsets[64];
        double values[64];
    };
    Queue* queue(v3_param_id id, bool make);
    Queue* queueAt(int32_t index) { return index >= 0 && index < queueCount_ ? &queues_[index] : nullptr; }

private:
    Face self_;
    Queue queues_[kQueues];
    int32_t queueCount_ = 0;
};

// A state's bytes as the stream a host hands over: read from and written to
// `bytes`, `chunk` bytes at most per call (0: all), every call failing with
// `fail`; it cannot seek.
class MemoryStream {
public:
    explicit MemoryStream(std::vector<uint8_t>& bytes, size_t chunk = 0, bool fail = false);
    v3_bstream** stream() { return static_cast<v3_bstream**>(static_cast<void*>(&face_)); }
    void rewind() { at_ = 0; }

    struct Face {
        const void* table;  // what the plug-in reads as the stream's table
        MemoryStream* owner;
    };

private:
    friend struct StreamCalls;
    Face face_;
    std::vector<uint8_t>* bytes_;
    size_t at_ = 0;
    size_t chunk_;
    bool fail_;
};

// The component handler a host gives the edit controller: it counts the
// references the plug-in holds of it, and notes each edit and each
// restart_component's flags (room for 64 of each, fixed beforehand, so a
// call allocates nothing).
class ComponentHandler {
public:
    ComponentHandler();
    ComponentHandler(const ComponentHandler&) = delete;
    ComponentHandler& operator=(const ComponentHandler&) = delete;
    v3_component_handler** handler() { return static_cast<v3_component_handler**>(static_cast<void*>(&face_)); }

    // The restarts asked for, in order, and how many asked for `flag`.
    std::vector<int32_t> restarts() const { return {restartFlags_, restartFlags_ + restartCount_}; }
    int restartsWith(int32_t flag) const;
    void forget() { restartCount_ = editCount_ = 0; }
    int edits() const { return editCount_; }
    int references() const { return references_; }  // held by the plug-in now

    struct Face {
        const void* table;
        ComponentHandler* owner;
    };

private:
    friend struct HandlerCalls;
    Face face_;
    int32_t restartFlags_[64] = {};
    int restartCount_ = 0;
    int editCount_ = 0;
    int references_ = 0;
};

// One instance: its component, processor and controller interfaces.
class Plugin {
public:
    Plugin(const Vst3File& file, const ClassShape& shape);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return component != nullptr && processor != nullptr && controller != nullptr; }
    bool activate(double sampleRate = 48000.0, int32_t maxFrames = 4096);
    void deactivate();
    // set_processing off and on again, as a host does when its transport
    // starts anew.
    void restartProcessing();
    // The controller's component handler (null: none).
    v3_result setHandler(ComponentHandler* handler);
    uint32_t latency() const { return p()->get_latency_samples(processor); }
    uint32_t tail() const { return p()->get_tail_samples(processor); }

    // One block: channel c reads inputs[c] and writes outputs[c]; no audio
    // bus at all when `withAudio` is false. `frames` goes to the plug-in as
    // the signed count it is in VST3 (a count below 0 as its two's
    // complement). The input's silence flags are `inputSilenceFlags`; the
    // output's start all set: the plug-in must clear them.
    v3_result process(float* const* inputs, float* const* outputs, uint32_t frames,
                      ParameterChanges* changes = nullptr, ParameterChanges* reported = nullptr,
                      bool withAudio = true, int32_t sampleSize = V3_SAMPLE_32);
    uint64_t inputSilenceFlags = 0;
    uint64_t lastSilenceFlags = 0;

    // IComponent's state through a memory stream, `chunk` bytes at most per
    // call (0: all), every call failing with `fail`.
    v3_result save(std::vector<uint8_t>& bytes, size_t chunk = 0, bool fail = false) const;
    v3_result load(const std::vector<uint8_t>& bytes, size_t chunk = 0, bool fail = false);
    v3_result followState(const std::vector<uint8_t>& bytes);  // the controller's set_component_state
    // The value of parameter `id` the plug-in would save, read back from its
    // state (1.1.0's holds the threshold alone, the later one all six in the
    // order of their ids); NaN when there is none.
    float saved(v3_param_id id) const;
    float threshold() const { return saved(0); }

    const v3_component* c() const { return v3_cpp_obj(component); }
    const v3_audio_processor* p() const { return v3_cpp_obj(processor); }
    const v3_edit_controller* e() const { return v3_cpp_obj(controller); }

    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;

private:
    int channels_;
    bool active_ = false;
};

}  // namespace plugin_hosts::vst3
