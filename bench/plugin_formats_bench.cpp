// What each plug-in format costs a host per sample: the mono plug-in of each
// format, loaded from its file by the format's own entry, run in place over
// a stretch of signal that stays in cache, block by block, with no parameter
// changes. The LV2 plug-in is the baseline ("lv2"), the module library through
// record.process the floor ("module"): each format's front end adds its
// calls and the adapter's split of the block to the module's own cost.
//
// Names: <input>/<format>/<block>; bench/kernel_table.py --baseline lv2.
#include <dlfcn.h>

#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "class_ids.h"
#include "clap/entry.h"
#include "clap/plugin-factory.h"
#include "host_instance.h"
#include "module_library.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

namespace {

constexpr int32_t kStretch = 32768;
constexpr double kRate = 48000.0;
constexpr uint32_t kMaxBlock = 1024;

// One plug-in instance running frames [at, at + count) of its stretch.
class FormatRunner {
public:
    virtual ~FormatRunner() = default;
    virtual bool ok() const = 0;
    virtual void run(int32_t at, int32_t count) = 0;

protected:
    explicit FormatRunner(const std::vector<float>& input) : samples_(input) {}
    std::vector<float> samples_;  // processed in place, as hosts often do
};

void* openObject(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return handle;
}

// ------------------------------------------------------------------- LV2 --
class Lv2Runner : public FormatRunner {
public:
    explicit Lv2Runner(const std::vector<float>& input) : FormatRunner(input) {
        object_ = openObject(VORLIX_LV2_OBJECT);
        if (object_ == nullptr) return;
        auto lookup = reinterpret_cast<LV2_Descriptor_Function>(dlsym(object_, "lv2_descriptor"));
        for (uint32_t k = 0; lookup != nullptr && lookup(k) != nullptr; ++k) {
            if (std::strcmp(lookup(k)->URI, VORLIX_LV2_URI_MONO) == 0) descriptor_ = lookup(k);
        }
        if (descriptor_ == nullptr) return;
        static const LV2_Feature* const kNoFeatures[] = {nullptr};
        handle_ = descriptor_->instantiate(descriptor_, kRate, VORLIX_LV2_BUNDLE, kNoFeatures);
        if (handle_ == nullptr) return;
        descriptor_->connect_port(handle_, 2, &threshold_);
        descriptor_->activate(handle_);
    }
    ~Lv2Runner() override {
        if (handle_ != nullptr) {
            descriptor_->deactivate(handle_);
            descriptor_->cleanup(handle_);
        }
        if (object_ != nullptr) dlclose(object_);
    }
    bool ok() const override { return handle_ != nullptr; }
    void run(int32_t at, int32_t count) override {
        float* block = samples_.data() + at;
        descriptor_->connect_port(handle_, 0, block);
        descriptor_->connect_port(handle_, 1, block);
        descriptor_->run(handle_, static_cast<uint32_t>(count));
    }

private:
    void* object_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
    LV2_Handle handle_ = nullptr;
    float threshold_ = bench::kThreshold;
};

// ------------------------------------------------------------------ CLAP --
class ClapRunner : public FormatRunner {
public:
    explicit ClapRunner(const std::vector<float>& input) : FormatRunner(input) {
        object_ = openObject(VORLIX_CLAP_FILE);
        if (object_ == nullptr) return;
        entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(object_, "clap_entry"));
        if (entry_ == nullptr || !entry_->init(VORLIX_CLAP_FILE)) return;
        auto factory = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr) return;
        host_.clap_version = CLAP_VERSION;
        host_.name = "plugin_formats_bench";
        host_.vendor = host_.url = host_.version = "";
        host_.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host_.request_restart = host_.request_process = host_.request_callback = [](const clap_host_t*) {};
        plugin_ = factory->create_plugin(factory, &host_, VORLIX_CLAP_ID_MONO);
        if (plugin_ == nullptr || !plugin_->init(plugin_) || !plugin_->activate(plugin_, kRate, 1, kMaxBlock) ||
            !plugin_->start_processing(plugin_)) {
            return;
        }
        // The threshold is set once, by an event in the first block.
        threshold_.header = {sizeof threshold_, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        threshold_.param_id = 0;
        threshold_.note_id = -1;
        threshold_.port_index = threshold_.channel = threshold_.key = -1;
        threshold_.value = static_cast<double>(bench::kThreshold);
        events_.ctx = this;
        events_.size = [](const clap_input_events_t* list) -> uint32_t {
            return static_cast<ClapRunner*>(list->ctx)->pendingEvents_;
        };
        events_.get = [](const clap_input_events_t* list, uint32_t) -> const clap_event_header_t* {
            return &static_cast<ClapRunner*>(list->ctx)->threshold_.header;
        };
        output_.ctx = nullptr;
        output_.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
        std::memset(&process_, 0, sizeof process_);
        process_.steady_time = -1;
        process_.audio_inputs = &in_;
        process_.audio_outputs = &out_;
        process_.audio_inputs_count = process_.audio_outputs_count = 1;
        process_.in_events = &events_;
        process_.out_events = &output_;
        in_.data32 = &channel_;
        out_.data32 = &channel_;
        in_.channel_count = out_.channel_count = 1;
        ready_ = true;
    }
    ~ClapRunner() override {
        if (plugin_ != nullptr) {
            if (ready_) plugin_->stop_processing(plugin_);
            plugin_->deactivate(plugin_);
            plugin_->destroy(plugin_);
        }
        if (entry_ != nullptr) entry_->deinit();
        if (object_ != nullptr) dlclose(object_);
    }
    bool ok() const override { return ready_; }
    void run(int32_t at, int32_t count) override {
        channel_ = samples_.data() + at;
        process_.frames_count = static_cast<uint32_t>(count);
        plugin_->process(plugin_, &process_);
        pendingEvents_ = 0;
    }

private:
    void* object_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    clap_host_t host_{};
    const clap_plugin_t* plugin_ = nullptr;
    bool ready_ = false;
    clap_event_param_value_t threshold_{};
    uint32_t pendingEvents_ = 1;
    clap_input_events_t events_{};
    clap_output_events_t output_{};
    clap_process_t process_{};
    clap_audio_buffer_t in_{}, out_{};
    float* channel_ = nullptr;
};

// ------------------------------------------------------------------ VST3 --
class Vst3Runner : public FormatRunner {
public:
    explicit Vst3Runner(const std::vector<float>& input) : FormatRunner(input) {
        object_ = openObject(VORLIX_VST3_BINARY);
        if (object_ == nullptr) return;
        auto enter = reinterpret_cast<bool (*)(void*)>(dlsym(object_, "ModuleEntry"));
        auto getFactory = reinterpret_cast<void* (*)()>(dlsym(object_, "GetPluginFactory"));
        if (enter == nullptr || getFactory == nullptr || !enter(object_)) return;
        entered_ = true;
        auto** factory = static_cast<v3_plugin_factory**>(getFactory());
        void* made = nullptr;
        if (factory == nullptr || v3_cpp_obj(factory)->create_instance(factory, vorlix_vst3::kMonoClassId, v3_component_iid, &made) != V3_OK) {
            return;
        }
        component_ = static_cast<v3_component**>(made);
        v3_cpp_obj_initialize(component_, nullptr);
        if (v3_cpp_obj_query_interface(component_, v3_audio_processor_iid, &processor_) != V3_OK) return;
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, static_cast<int32_t>(kMaxBlock), kRate};
        if (v3_cpp_obj(processor_)->setup_processing(processor_, &setup) != V3_OK ||
            v3_cpp_obj(component_)->set_active(component_, 1) != V3_OK) {
            return;
        }
        active_ = true;
        v3_cpp_obj(processor_)->set_processing(processor_, 1);
        // The threshold is set once, by a point at the first block's start,
        // at the position the plug-in's controller gives for it, as a host
        // asks (VST3 runs at its five digits, 0.70711: the same cost).
        v3_edit_controller** controller = nullptr;
        if (v3_cpp_obj_query_interface(component_, v3_edit_controller_iid, &controller) != V3_OK) return;
        position_ = v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, 0,
                                                                          static_cast<double>(bench::kThreshold));
        v3_cpp_obj_unref(controller);
        changes_ = {&kChangesVtable, this};
        queue_ = {&kQueueVtable, this};
        std::memset(&process_, 0, sizeof process_);
        process_.process_mode = V3_REALTIME;
        process_.symbolic_sample_size = V3_SAMPLE_32;
        process_.num_input_buses = process_.num_output_buses = 1;
        process_.inputs = &in_;
        process_.outputs = &out_;
        process_.input_params = reinterpret_cast<v3_param_changes**>(&changes_);
        in_.num_channels = out_.num_channels = 1;
        in_.channel_buffers_32 = out_.channel_buffers_32 = &channel_;
        ready_ = true;
    }
    ~Vst3Runner() override {
        if (active_) {
            v3_cpp_obj(processor_)->set_processing(processor_, 0);
            v3_cpp_obj(component_)->set_active(component_, 0);
        }
        if (processor_ != nullptr) v3_cpp_obj_unref(processor_);
        if (component_ != nullptr) {
            v3_cpp_obj_terminate(component_);
            v3_cpp_obj_unref(component_);
        }
        if (entered_) reinterpret_cast<bool (*)()>(dlsym(object_, "ModuleExit"))();
        if (object_ != nullptr) dlclose(object_);
    }
    bool ok() const override { return ready_; }
    void run(int32_t at, int32_t count) override {
        channel_ = samples_.data() + at;
        process_.nframes = count;
        v3_cpp_obj(processor_)->process(processor_, &process_);
        pendingPoints_ = 0;
    }

private:
    // The host's parameter changes: one queue of one point, then none.
    struct Face {
        const void* vtable;
        Vst3Runner* owner;
    };
    struct ChangesVtable {
        v3_funknown unknown;
        v3_param_changes changes;
    };
    struct QueueVtable {
        v3_funknown unknown;
        v3_param_value_queue queue;
    };
    static Vst3Runner* of(void* self) { return static_cast<Face*>(self)->owner; }
    static v3_result noInterface(void*, const v3_tuid, void**) { return V3_NO_INTERFACE; }
    static uint32_t noCount(void*) { return 1; }
    static int32_t changeCount(void* self) { return of(self)->pendingPoints_; }
    static v3_param_value_queue** queueAt(void* self, int32_t) {
        return reinterpret_cast<v3_param_value_queue**>(&of(self)->queue_);
    }
    static v3_param_value_queue** addQueue(void*, v3_param_id*, int32_t*) { return nullptr; }
    static v3_param_id queueId(void*) { return 0; }
    static int32_t pointCount(void*) { return 1; }
    static v3_result point(void* self, int32_t, int32_t* offset, double* value) {
        *offset = 0;
        *value = of(self)->position_;
        return V3_OK;
    }
    static v3_result addPoint(void*, int32_t, double, int32_t*) { return V3_NOT_IMPLEMENTED; }
    static const ChangesVtable kChangesVtable;
    static const QueueVtable kQueueVtable;

    void* object_ = nullptr;
    bool entered_ = false;
    v3_component** component_ = nullptr;
    v3_audio_processor** processor_ = nullptr;
    bool active_ = false;
    bool ready_ = false;
    double position_ = 0.0;
    int32_t pendingPoints_ = 1;
    Face changes_{}, queue_{};
    v3_process_data process_{};
    v3_audio_bus_buffers in_{}, out_{};
    float* channel_ = nullptr;
};

const Vst3Runner::ChangesVtable Vst3Runner::kChangesVtable = {{noInterface, noCount, noCount},
                                                              {changeCount, queueAt, addQueue}};
const Vst3Runner::QueueVtable Vst3Runner::kQueueVtable = {{noInterface, noCount, noCount},
                                                          {queueId, pointCount, point, addPoint}};

// ------------------------------------------------ the module, for a floor --
class ModuleRunner : public FormatRunner {
public:
    explicit ModuleRunner(const std::vector<float>& input)
        : FormatRunner(input), library_(VORLIX_LIBRARY_PATH), host_(library_) {
        if (!library_.loaded() || !host_.create()) return;
        host_.connectAudioPins(kStretch);
        std::copy(samples_.begin(), samples_.end(), host_.buffer(vorlix_host::kSignalPin));
        std::fill(host_.buffer(vorlix_host::kThreshPin), host_.buffer(vorlix_host::kThreshPin) + kStretch, bench::kThreshold);
        host_.open();
        host_.pinState(0, vorlix_host::wire::STATE_STREAMING);
        ready_ = true;
    }
    bool ok() const override { return ready_; }
    void run(int32_t at, int32_t count) override {
        vorlix_host::WireRecord* record = host_.record();
        record->process(record->object, at, count);
    }

private:
    vorlix_host::ModuleLibrary library_;
    vorlix_host::HostInstance host_;
    bool ready_ = false;
};

void runFormat(benchmark::State& state, FormatRunner* runner) {
    bench::walkBlocks(state, kStretch, [runner](int32_t at, int32_t block) { runner->run(at, block); });
}

template <typename Runner>
bool addFormat(const char* format, const bench::Input& input, std::vector<std::unique_ptr<FormatRunner>>& runners) {
    runners.push_back(std::make_unique<Runner>(input.samples));
    if (!runners.back()->ok()) {
        std::fprintf(stderr, "the %s plug-in did not start\n", format);
        return false;
    }
    benchmark::RegisterBenchmark((std::string(input.name) + "/" + format).c_str(), runFormat, runners.back().get())
        ->Arg(16)->Arg(64)->Arg(256)->Arg(1024)
        ->UseRealTime();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<bench::Input> inputs = {
        {"sine_drive_0.5", bench::sine(0.5, kStretch, true)},
        {"sine_drive_2", bench::sine(2.0, kStretch, true)},
    };
    static std::vector<std::unique_ptr<FormatRunner>> runners;
    for (const bench::Input& input : inputs) {
        if (!addFormat<Lv2Runner>("lv2", input, runners) || !addFormat<ClapRunner>("clap", input, runners) ||
            !addFormat<Vst3Runner>("vst3", input, runners) ||
            !addFormat<ModuleRunner>("module", input, runners)) {
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runners.clear();
    return 0;
}
