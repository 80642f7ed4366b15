// A 32-bit Windows host promises the plug-in only 4-byte stack alignment:
// every entry a host calls, from the module's exports and the factory to
// processing blocks long enough for the vector bodies (the module's, and the
// oversampling filters' at 4x), behaves at each stack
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
#include "vst3_test.h"

namespace vst3_test {
namespace {

using vorlix_host::callAt;
using vorlix_host::CallResult;
using vorlix_host::entryOf;
using vorlix_host::Word;

using plugin_test::answer;
using plugin_test::highWord;
using plugin_test::lowWord;

// The tables as a host reads them: travesty's, each interface's slots
// after those of its bases.
template <class Table, class Object>
const Table& tableOf(Object** object) {
    return **static_cast<const Table* const*>(static_cast<const void*>(object));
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
    const v3_plugin_factory_cpp& f = tableOf<v3_plugin_factory_cpp>(factory);
    ASSERT_EQ(method(f.v1.num_classes, {factory}), 2u);
    for (int32_t index = 0; index < 2; ++index) {
        const ClassShape& shape = kClasses[index];
        SCOPED_TRACE(shape.name);
        v3_class_info info{};
        ASSERT_EQ(static_cast<v3_result>(method(f.v1.get_class_info, {factory, index, &info})), kOk);
        EXPECT_STREQ(info.name, shape.name);
        EXPECT_EQ(uidOf(info.class_id), shape.uid);

        void* made = nullptr;
        ASSERT_EQ(static_cast<v3_result>(
                      method(f.v1.create_instance, {factory, info.class_id, v3_component_iid, &made})),
                  kOk);
        auto** component = static_cast<v3_component**>(made);
        const v3_component_cpp& c = tableOf<v3_component_cpp>(component);
        ASSERT_EQ(static_cast<v3_result>(method(c.base.initialize, {component, nullptr})), kOk);
        void* asked = nullptr;
        ASSERT_EQ(static_cast<v3_result>(method(c.query_interface, {component, v3_audio_processor_iid, &asked})),
                  kOk);
        auto** processor = static_cast<v3_audio_processor**>(asked);
        const v3_audio_processor_cpp& p = tableOf<v3_audio_processor_cpp>(processor);
        ASSERT_EQ(static_cast<v3_result>(method(c.query_interface, {component, v3_edit_controller_iid, &asked})),
                  kOk);
        auto** controller = static_cast<v3_edit_controller**>(asked);
        const v3_edit_controller_cpp& e = tableOf<v3_edit_controller_cpp>(controller);
        ASSERT_EQ(static_cast<v3_result>(method(e.base.initialize, {controller, nullptr})), kOk);

        v3_bus_info bus{};
        ASSERT_EQ(static_cast<v3_result>(method(c.comp.get_bus_info, {component, V3_AUDIO, V3_INPUT, 0, &bus})), kOk);
        EXPECT_EQ(bus.channel_count, shape.channels);
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 4096, 48000.0};
        ASSERT_EQ(static_cast<v3_result>(method(p.proc.setup_processing, {processor, &setup})), kOk);
        ASSERT_EQ(static_cast<v3_result>(method(c.comp.set_active, {component, 1})), kOk);
        ASSERT_EQ(static_cast<v3_result>(method(p.proc.set_processing, {processor, 1})), kOk);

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
        ASSERT_EQ(static_cast<v3_result>(method(p.proc.process, {processor, &data})), kOk);
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            const std::vector<float> want = moduleOutput(buffers.in[ch], {{0, 300, 0.75f}, {300, frames, 0.2f}});
            EXPECT_EQ(firstDifference(buffers.out[ch], want), -1) << "channel " << ch;
        }

        // A block that goes over to 4x with Drive, Mix moving inside it: the
        // filters' vector bodies at this residue, as the chain gives them.
        Buffers second(shape.channels, frames, 0.75f);
        in.channel_buffers_32 = const_cast<float**>(second.inputs());
        out.channel_buffers_32 = const_cast<float**>(second.outputs());
        ParameterChanges over;
        over.add(0, positionOf(kDrive, 6.0), kDrive);
        over.add(0, positionOf(kQuality, 2.0), kQuality);
        over.add(500, positionOf(kMix, 60.0), kMix);
        data.input_params = over.changes();
        ASSERT_EQ(static_cast<v3_result>(method(p.proc.process, {processor, &data})), kOk);
        Signals both;
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            both.push_back(buffers.in[ch]);
            both.back().insert(both.back().end(), second.in[ch].begin(), second.in[ch].end());
        }
        const Signals want = chainOutput(both, Values{0.75f}, {{300, kThreshold, 0.2f}, {frames, kDrive, 6.0f},
                                                               {frames, kQuality, 2.0f}, {frames + 500, kMix, 60.0f}});
        for (size_t ch = 0; ch < second.in.size(); ++ch) {
            const std::vector<float> late(want[ch].begin() + static_cast<std::ptrdiff_t>(frames), want[ch].end());
            EXPECT_EQ(firstDifference(second.out[ch], late), -1) << "channel " << ch << ", at 4x";
        }

        // The controller's texts and value, a double passed as two words.
        v3_str_128 shown = {};
        const double position = positionOf(2.0625);
        ASSERT_EQ(static_cast<v3_result>(method(e.ctrl.get_parameter_string_for_value,
                                                {controller, 0u, lowWord(position), highWord(position), shown})),
                  kOk);
        std::string text;
        for (size_t k = 0; k < 128 && shown[k] != 0; ++k) text += static_cast<char>(shown[k]);
        EXPECT_EQ(text, "2.062");
        int16_t typed[8] = {'0', '.', '3', 0};
        double read = -1.0;
        ASSERT_EQ(static_cast<v3_result>(method(e.ctrl.get_parameter_value_for_string, {controller, 0u, typed, &read})),
                  kOk);
        EXPECT_EQ(e.ctrl.normalised_parameter_to_plain(controller, 0, read), static_cast<double>(0.3f));
        ASSERT_EQ(static_cast<v3_result>(
                      method(e.ctrl.set_parameter_normalised, {controller, 0u, lowWord(read), highWord(read)})),
                  kOk);
        EXPECT_EQ(e.ctrl.get_parameter_normalised(controller, 0), read);

        // The state written and read back, and the controller following it.
        std::vector<uint8_t> bytes;
        MemoryStream saved(bytes);
        v3_bstream** stream = saved.stream();
        ASSERT_EQ(static_cast<v3_result>(method(c.comp.get_state, {component, stream})), kOk);
        EXPECT_EQ(bytes.size(), 32u);
        ASSERT_EQ(static_cast<v3_result>(method(c.comp.set_state, {component, stream})), kOk);
        saved.rewind();
        ASSERT_EQ(static_cast<v3_result>(method(e.ctrl.set_component_state, {controller, stream})), kOk);

        method(p.proc.set_processing, {processor, 0});
        method(c.comp.set_active, {component, 0});
        method(e.base.terminate, {controller});
        method(e.unref, {controller});
        method(p.unref, {processor});
        method(c.base.terminate, {component});
        EXPECT_EQ(method(c.unref, {component}), 0u) << "the instance outlived its last reference";
    }
    EXPECT_TRUE(answer(exported("ExitDll")));
}

}  // namespace
}  // namespace vst3_test
