// A 32-bit Windows host promises the plug-in only 4-byte stack alignment:
// every entry a host calls, from the module's exports and the factory to
// processing blocks long enough for the vector bodies, behaves at each stack
// residue modulo 16 as when called from our own aligned code. The
// interfaces' methods are __stdcall there, as hosts call them: each removes
// exactly its own arguments; the exports take none. 32-bit x86 Windows
// builds only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "misaligned_call.h"
#include "stack_words.h"
#include "vst3_test_host.h"

namespace vst3_test {
namespace {

using vorlix_host::callAt;
using vorlix_host::CallResult;
using vorlix_host::entryOf;
using vorlix_host::Word;

using plugin_test::answer;
using plugin_test::highWord;
using plugin_test::lowWord;

// A saved state, written and read whole, as a stream a host hands over.
struct Saved {
    const void* vtable;
    uint8_t bytes[64];
    int32_t size;
    int32_t at;
};
struct SavedVtable {
    v3_funknown unknown;
    v3_bstream stream;
};
Saved& savedOf(void* self) { return *static_cast<Saved*>(self); }
v3_result V3_API noInterface(void*, const v3_tuid, void** object) {
    *object = nullptr;
    return kNoInterface;
}
uint32_t V3_API oneReference(void*) { return 1; }
v3_result V3_API readSaved(void* self, void* buffer, int32_t size, int32_t* done) {
    Saved& saved = savedOf(self);
    int32_t n = saved.size - saved.at;
    if (n > size) n = size;
    std::memcpy(buffer, saved.bytes + saved.at, static_cast<size_t>(n));
    saved.at += n;
    if (done != nullptr) *done = n;
    return kOk;
}
v3_result V3_API writeSaved(void* self, void* buffer, int32_t size, int32_t* done) {
    Saved& saved = savedOf(self);
    if (size < 0 || size > static_cast<int32_t>(sizeof saved.bytes) - saved.size) return kFalse;
    std::memcpy(saved.bytes + saved.size, buffer, static_cast<size_t>(size));
    saved.size += size;
    if (done != nullptr) *done = size;
    return kOk;
}
v3_result V3_API seekSaved(void*, int64_t, int32_t, int64_t*) { return kFalse; }
v3_result V3_API tellSaved(void* self, int64_t* at) {
    *at = savedOf(self).at;
    return kOk;
}
const SavedVtable kSavedVtable = {{noInterface, oneReference, oneReference}, {readSaved, writeSaved, seekSaved, tellSaved}};

// The vtables as a host reads them: each interface's methods after those of
// its bases.
struct FactoryVtable {
    v3_funknown unknown;
    v3_plugin_factory factory;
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
template <class Vtable, class Object>
const Vtable& vtableOf(Object** object) {
    return **static_cast<const Vtable* const*>(static_cast<const void*>(object));
}

class Vst3Stack : public ::testing::TestWithParam<uint32_t> {
protected:
    // An interface method: __stdcall, removing its own argument words.
    template <typename Method>
    uint32_t method(Method entry, std::initializer_list<Word> args) {
        const CallResult result = callAt(GetParam(), entryOf(entry), args);
        EXPECT_EQ(result.popped, 4u * args.size()) << "arguments left on the stack or taken from the caller's";
        return result.value;
    }
    // An export of the module: no arguments.
    uint32_t exported(const char* name) {
        const void* entry = object.symbol(name);
        EXPECT_NE(entry, nullptr) << name;
        if (entry == nullptr) return 0;
        const CallResult result = callAt(GetParam(), entry, {});
        EXPECT_EQ(result.popped, 0u) << name;
        return result.value;
    }
    SharedObject object{VORLIX_VST3_BINARY};
};
INSTANTIATE_TEST_SUITE_P(Residue, Vst3Stack, ::testing::Values(0u, 4u, 8u, 12u));

TEST_P(Vst3Stack, EveryEntryBehavesAtThisStackResidue) {
    ASSERT_TRUE(object.loaded());
    ASSERT_TRUE(answer(exported("InitDll")));
    auto** factory = reinterpret_cast<v3_plugin_factory**>(exported("GetPluginFactory"));
    ASSERT_NE(factory, nullptr);
    const FactoryVtable& f = vtableOf<FactoryVtable>(factory);
    ASSERT_EQ(method(f.factory.num_classes, {factory}), 2u);
    for (int32_t index = 0; index < 2; ++index) {
        const ClassShape& shape = kClasses[index];
        SCOPED_TRACE(shape.name);
        v3_class_info info{};
        ASSERT_EQ(static_cast<v3_result>(method(f.factory.get_class_info, {factory, index, &info})), kOk);
        EXPECT_STREQ(info.name, shape.name);
        EXPECT_EQ(uidOf(info.class_id), shape.uid);

        void* made = nullptr;
        ASSERT_EQ(static_cast<v3_result>(
                      method(f.factory.create_instance, {factory, info.class_id, v3_component_iid, &made})),
                  kOk);
        auto** component = static_cast<v3_component**>(made);
        const ComponentVtable& c = vtableOf<ComponentVtable>(component);
        ASSERT_EQ(static_cast<v3_result>(method(c.base.initialize, {component, nullptr})), kOk);
        void* asked = nullptr;
        ASSERT_EQ(static_cast<v3_result>(method(c.unknown.query_interface, {component, v3_audio_processor_iid, &asked})),
                  kOk);
        auto** processor = static_cast<v3_audio_processor**>(asked);
        const ProcessorVtable& p = vtableOf<ProcessorVtable>(processor);
        ASSERT_EQ(static_cast<v3_result>(method(c.unknown.query_interface, {component, v3_edit_controller_iid, &asked})),
                  kOk);
        auto** controller = static_cast<v3_edit_controller**>(asked);
        const ControllerVtable& e = vtableOf<ControllerVtable>(controller);
        ASSERT_EQ(static_cast<v3_result>(method(e.base.initialize, {controller, nullptr})), kOk);

        v3_bus_info bus{};
        ASSERT_EQ(static_cast<v3_result>(method(c.component.get_bus_info, {component, V3_AUDIO, V3_INPUT, 0, &bus})), kOk);
        EXPECT_EQ(bus.channel_count, shape.channels);
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 4096, 48000.0};
        ASSERT_EQ(static_cast<v3_result>(method(p.processor.setup_processing, {processor, &setup})), kOk);
        ASSERT_EQ(static_cast<v3_result>(method(c.component.set_active, {component, 1})), kOk);
        ASSERT_EQ(static_cast<v3_result>(method(p.processor.set_processing, {processor, 1})), kOk);

        // A block long enough for the vector bodies, the threshold set at
        // its start and changed inside it.
        const uint32_t frames = 1000;
        Buffers buffers(shape.channels, frames, 0.75f);
        v3_audio_bus_buffers in{};
        in.num_channels = shape.channels;
        in.channel_buffers_32 = const_cast<float**>(buffers.inputs());
        v3_audio_bus_buffers out{};
        out.num_channels = shape.channels;
        out.channel_buffers_32 = const_cast<float**>(buffers.outputs());
        ParameterChanges changes;
        changes.add(0, positionOf(0.75));
        changes.add(300, positionOf(0.2));
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = static_cast<int32_t>(frames);
        data.num_input_buses = 1;
        data.num_output_buses = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.input_params = changes.changes();
        ASSERT_EQ(static_cast<v3_result>(method(p.processor.process, {processor, &data})), kOk);
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            const std::vector<float> want = moduleOutput(buffers.in[ch], {{0, 300, 0.75f}, {300, frames, 0.2f}});
            EXPECT_EQ(firstDifference(buffers.out[ch], want), -1) << "channel " << ch;
        }

        // The controller's texts and value, a double passed as two words.
        v3_str_128 shown = {};
        const double position = positionOf(2.0625);
        ASSERT_EQ(static_cast<v3_result>(method(e.controller.get_parameter_string_for_value,
                                                {controller, 0u, lowWord(position), highWord(position), shown})),
                  kOk);
        std::string text;
        for (size_t k = 0; k < 128 && shown[k] != 0; ++k) text += static_cast<char>(shown[k]);
        EXPECT_EQ(text, "2.062");
        int16_t typed[8] = {'0', '.', '3', 0};
        double read = -1.0;
        ASSERT_EQ(static_cast<v3_result>(method(e.controller.get_parameter_value_for_string, {controller, 0u, typed, &read})),
                  kOk);
        EXPECT_EQ(e.controller.normalised_parameter_to_plain(controller, 0, read), static_cast<double>(0.3f));
        ASSERT_EQ(static_cast<v3_result>(
                      method(e.controller.set_parameter_normalised, {controller, 0u, lowWord(read), highWord(read)})),
                  kOk);
        EXPECT_EQ(e.controller.get_parameter_normalised(controller, 0), read);

        // The state written and read back, and the controller following it.
        Saved saved{&kSavedVtable, {}, 0, 0};
        auto** stream = static_cast<v3_bstream**>(static_cast<void*>(&saved));
        ASSERT_EQ(static_cast<v3_result>(method(c.component.get_state, {component, stream})), kOk);
        EXPECT_EQ(saved.size, 12);
        ASSERT_EQ(static_cast<v3_result>(method(c.component.set_state, {component, stream})), kOk);
        saved.at = 0;
        ASSERT_EQ(static_cast<v3_result>(method(e.controller.set_component_state, {controller, stream})), kOk);

        method(p.processor.set_processing, {processor, 0});
        method(c.component.set_active, {component, 0});
        method(e.base.terminate, {controller});
        method(e.unknown.unref, {controller});
        method(p.unknown.unref, {processor});
        method(c.base.terminate, {component});
        EXPECT_EQ(method(c.unknown.unref, {component}), 0u) << "the instance outlived its last reference";
    }
    EXPECT_TRUE(answer(exported("ExitDll")));
}

}  // namespace
}  // namespace vst3_test
