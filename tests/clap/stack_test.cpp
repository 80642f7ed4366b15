// A 32-bit Windows host promises the plug-in only 4-byte stack alignment:
// every entry a host calls, from making the plug-in to processing blocks
// long enough for the vector bodies (the module's, and the oversampling
// filters' at 4x), behaves at each stack residue modulo 16 as when called
// from our own aligned code. 32-bit x86 Windows builds only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "clap_test.h"
#include "misaligned_call.h"
#include "stack_words.h"

namespace clap_test {
namespace {

using vorlix_host::callAt;
using vorlix_host::entryOf;
using vorlix_host::Word;

using plugin_test::answer;
using plugin_test::highWord;
using plugin_test::lowWord;

class ClapStack : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Residue, ClapStack, ::testing::Values(0u, 4u, 8u, 12u));

// One call at `residue`: its 32-bit answer. Every entry is cdecl
// (CLAP_ABI), so none may remove its arguments from the stack.
uint32_t call(uint32_t residue, const void* entry, std::initializer_list<Word> args) {
    const vorlix_host::CallResult result = callAt(residue, entry, args);
    EXPECT_EQ(result.popped, 0u) << "an entry removed its arguments";
    return result.value;
}

TEST_P(ClapStack, EveryEntryBehavesAtThisStackResidue) {
    const uint32_t residue = GetParam();
    ClapFile file;
    ASSERT_TRUE(file.ok());
    for (const PluginShape& shape : kPlugins) {
        SCOPED_TRACE(shape.id);
        const auto* factory = file.factory;
        ASSERT_EQ(call(residue, entryOf(factory->get_plugin_count), {factory}), 2u);
        const auto* plugin = reinterpret_cast<const clap_plugin_t*>(
            call(residue, entryOf(factory->create_plugin), {factory, &kHost, shape.id}));
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(answer(call(residue, entryOf(plugin->init), {plugin})));
        const auto extension = [&](const char* id) {
            return reinterpret_cast<const void*>(call(residue, entryOf(plugin->get_extension), {plugin, id}));
        };
        const auto* params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
        const auto* state = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
        ASSERT_NE(params, nullptr);
        ASSERT_NE(state, nullptr);
        const double rate = 48000.0;
        const void* activate = entryOf(plugin->activate);
        ASSERT_TRUE(answer(call(residue, activate, {plugin, lowWord(rate), highWord(rate), 1u, 4096u})));
        ASSERT_TRUE(answer(call(residue, entryOf(plugin->start_processing), {plugin})));

        // A threshold set by flush, then a block long enough for the vector
        // bodies with a change inside it.
        EventList set;
        set.add(0, 0.75);
        OutputEvents ignored;
        call(residue, entryOf(params->flush), {plugin, set.list(), ignored.list()});
        const uint32_t frames = 1000;
        Buffers buffers(shape.channels, frames, 0.75f);
        clap_audio_buffer_t in{};
        in.data32 = const_cast<float**>(buffers.inputs());
        in.channel_count = static_cast<uint32_t>(shape.channels);
        clap_audio_buffer_t out{};
        out.data32 = const_cast<float**>(buffers.outputs());
        out.channel_count = static_cast<uint32_t>(shape.channels);
        EventList change;
        change.add(300, 0.2);
        clap_process_t process{};
        process.steady_time = -1;
        process.frames_count = frames;
        process.audio_inputs = &in;
        process.audio_outputs = &out;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = change.list();
        process.out_events = ignored.list();
        ASSERT_EQ(static_cast<int32_t>(call(residue, entryOf(plugin->process), {plugin, &process})),
                  CLAP_PROCESS_CONTINUE);
        for (size_t c = 0; c < buffers.in.size(); ++c) {
            const auto& input = buffers.in[c];
            std::vector<float> want = moduleOutput({input.begin(), input.begin() + 300}, 0.75f);
            const std::vector<float> rest = moduleOutput({input.begin() + 300, input.end()}, 0.2f);
            want.insert(want.end(), rest.begin(), rest.end());
            EXPECT_EQ(firstDifference(buffers.out[c], want), -1) << "channel " << c;
        }

        // A block that goes over to 4x with Drive, Mix moving inside it: the
        // filters' vector bodies at this residue, as the chain gives them.
        Buffers second(shape.channels, frames, 0.75f);
        in.data32 = const_cast<float**>(second.inputs());
        out.data32 = const_cast<float**>(second.outputs());
        EventList over;
        over.add(0, 6.0, kDrive);
        over.add(0, 2.0, kQuality);
        over.add(500, 60.0, kMix);
        process.in_events = over.list();
        ASSERT_EQ(static_cast<int32_t>(call(residue, entryOf(plugin->process), {plugin, &process})),
                  CLAP_PROCESS_CONTINUE);
        Signals both;
        for (size_t c = 0; c < buffers.in.size(); ++c) {
            both.push_back(buffers.in[c]);
            both.back().insert(both.back().end(), second.in[c].begin(), second.in[c].end());
        }
        const Signals want = chainOutput(both, Values{0.75f}, {{300, kThreshold, 0.2f}, {frames, kDrive, 6.0f},
                                                               {frames, kQuality, 2.0f}, {frames + 500, kMix, 60.0f}});
        for (size_t c = 0; c < second.in.size(); ++c) {
            const std::vector<float> late(want[c].begin() + static_cast<std::ptrdiff_t>(frames), want[c].end());
            EXPECT_EQ(firstDifference(second.out[c], late), -1) << "channel " << c << ", at 4x";
        }

        double value = 0.0;
        ASSERT_TRUE(answer(call(residue, entryOf(params->get_value), {plugin, 0u, &value})));
        EXPECT_EQ(value, static_cast<double>(0.2f));
        char text[16] = "";
        ASSERT_TRUE(answer(call(residue, entryOf(params->value_to_text),
                                {plugin, 0u, lowWord(2.0625), highWord(2.0625), text, 16u})));
        EXPECT_STREQ(text, "2.062");
        ASSERT_TRUE(answer(call(residue, entryOf(params->text_to_value), {plugin, 0u, "0.3", &value})));
        EXPECT_EQ(value, static_cast<double>(0.3f));

        std::vector<uint8_t> bytes;
        MemoryStream saved(bytes);
        ASSERT_TRUE(answer(call(residue, entryOf(state->save), {plugin, saved.out()})));
        EXPECT_EQ(bytes.size(), 32u);
        ASSERT_TRUE(answer(call(residue, entryOf(state->load), {plugin, saved.in()})));

        call(residue, entryOf(plugin->stop_processing), {plugin});
        call(residue, entryOf(plugin->deactivate), {plugin});
        call(residue, entryOf(plugin->destroy), {plugin});
    }
}

}  // namespace
}  // namespace clap_test
