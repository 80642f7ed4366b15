// render gives the plug-ins' samples bit for bit at the same settings, once
// the plug-in's latency is dropped from the front of its output and as many
// frames of silence are run after the input: render drives the module
// library it loaded through host/, the plug-ins drive the module linked
// into them through its own entry points, and both run it inside the same
// effect chain. Judged against the plug-ins' core (the adapter's
// SaturatorCore, which every format runs) at every quality, with
// Drive, Output and Mix, mono and stereo, with a threshold file whose steps
// land on render's blocks; and against the CLAP plug-in itself loaded
// through our CLAP host, once it offers those parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "clap/ext/latency.h"
#include "clap_host.h"
#include "effect_chain.h"
#include "plugin_core.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

constexpr int kRate = 48000;

struct Setting {
    const char* name;
    const char* quality;  // as render takes it
    int choice;           // the plug-ins' Quality: 0 Exact, 1 2x, 2 4x, 3 8x
    float drive, output, mix;
};

std::ostream& operator<<(std::ostream& out, const Setting& s) { return out << s.name; }

int factorOf(int choice) { return 1 << choice; }

const Setting kSettings[] = {
    {"x4_drive_6_output_minus_6", "4x", 2, 6.0f, -6.0f, 100.0f},
    {"x4_mix_50", "4x", 2, 6.0f, -6.0f, 50.0f},
    {"x2", "2x", 1, 6.0f, -6.0f, 100.0f},
    {"x8", "8x", 3, 6.0f, -6.0f, 100.0f},
    {"x8_at_the_ends_mix_37", "8x", 3, 36.0f, -36.0f, 37.0f},
    {"x2_below_unity_mix_99_9", "2x", 1, -24.0f, 24.0f, 99.9f},
    {"exact_with_gains_and_mix_33_3", "exact", 0, 3.5f, -1.25f, 33.3f},
    {"x4_mix_4_5", "4x", 2, 0.0f, 0.0f, 4.5f},
};

// A signal that reaches past the threshold, with quiet stretches between.
std::vector<float> program(size_t frames, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    std::vector<float> samples(frames);
    for (size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double swell = k % 6000 < 4500 ? 1.0 : 0.02;
        samples[k] = static_cast<float>(swell * (0.9 * std::sin(2 * M_PI * 220.0 * t) + 0.4 * std::sin(2 * M_PI * 9100.0 * t))) +
                     noise(random);
    }
    return samples;
}

long firstDifference(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size()) return static_cast<long>(std::min(got.size(), want.size()));
    for (size_t k = 0; k < got.size(); ++k)
        if (std::memcmp(&got[k], &want[k], sizeof(float)) != 0) return static_cast<long>(k);
    return -1;
}

// What the plug-ins give for `in` (channel by channel) run in blocks of
// `block` frames, each at the threshold thresholdAt(its first frame): the
// input and `latency` frames of silence after it, the first `latency`
// frames of the output dropped; interleaved as a file holds it.
template <typename RunBlock>
std::vector<float> alignedOutput(const std::vector<std::vector<float>>& in, uint32_t latency, uint32_t block,
                                 RunBlock&& runBlock) {
    const size_t channels = in.size();
    const size_t frames = in[0].size();
    std::vector<std::vector<float>> padded(in), out(channels);
    for (size_t c = 0; c < channels; ++c) {
        padded[c].resize(frames + latency, 0.0f);
        out[c].assign(frames + latency, 0.0f);
    }
    for (uint32_t at = 0; at < frames + latency; at += block) {
        const uint32_t to = std::min<uint32_t>(at + block, static_cast<uint32_t>(frames + latency));
        runBlock(padded, out, at, to);
    }
    std::vector<float> interleaved(frames * channels);
    for (size_t k = 0; k < frames; ++k)
        for (size_t c = 0; c < channels; ++c) interleaved[k * channels + c] = out[c][k + latency];
    return interleaved;
}

CoreSetting coreSetting(const Setting& s) { return {s.choice, s.drive, s.output, s.mix}; }

void runCore(PluginCore& core, std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, uint32_t from,
             uint32_t to, float threshold) {
    const float* inputs[2] = {};
    float* outputs[2] = {};
    for (size_t c = 0; c < in.size(); ++c) {
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
    }
    core.run(inputs, outputs, from, to, threshold);
}

AudioData inputFile(int channels, size_t frames) {
    AudioData audio;
    audio.channels = channels;
    audio.rate = kRate;
    audio.samples.resize(frames * static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const std::vector<float> samples = program(frames, 40 + static_cast<uint32_t>(c));
        for (size_t k = 0; k < frames; ++k) audio.samples[k * static_cast<size_t>(channels) + static_cast<size_t>(c)] = samples[k];
    }
    return audio;
}

std::vector<std::vector<float>> channelsOf(const AudioData& audio) {
    std::vector<std::vector<float>> channels(static_cast<size_t>(audio.channels));
    for (size_t k = 0; k < audio.frames(); ++k)
        for (size_t c = 0; c < channels.size(); ++c) channels[c].push_back(audio.samples[k * channels.size() + c]);
    return channels;
}

std::string settingOptions(const Setting& s) {
    char text[160];
    std::snprintf(text, sizeof text, " --quality %s --drive %g --output %g --mix %g", s.quality,
                  static_cast<double>(s.drive), static_cast<double>(s.output), static_cast<double>(s.mix));
    return text;
}

// render's samples for `in` with `options`, as floats.
std::vector<float> rendered(const std::string& dir, const AudioData& in, const std::string& options) {
    EXPECT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const ToolRun run = runTool("render in.wav out.wav --quiet" + options + " --lib " + VORLIX_LIBRARY_PATH, dir);
    EXPECT_EQ(run.status, 0) << options << ": " << run.err;
    AudioData out;
    EXPECT_TRUE(readAudioFile(dir + "/out.wav", out)) << options;
    return out.samples;
}

class RenderEqualsThePlugins : public ::testing::TestWithParam<Setting> {};
INSTANTIATE_TEST_SUITE_P(Settings, RenderEqualsThePlugins, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& param) { return std::string(param.param.name); });

// A constant threshold inside the plug-ins' range: render in blocks of 1024
// against the core in blocks of 480, mono and stereo.
TEST_P(RenderEqualsThePlugins, CoreAtAConstantThreshold) {
    const Setting& setting = GetParam();
    const std::string dir = scratchDirectory("plugins-core");
    for (int channels : {1, 2}) {
        const AudioData in = inputFile(channels, 20000);
        PluginCore core(channels, kRate, coreSetting(setting));
        ASSERT_TRUE(core.ok());
        ASSERT_EQ(core.latency(), vorlix_effect::EffectChain::latencyOf(factorOf(setting.choice)));
        const std::vector<float> want =
            alignedOutput(channelsOf(in), core.latency(), 480, [&](auto& padded, auto& out, uint32_t from, uint32_t to) {
                runCore(core, padded, out, from, to, 0.5f);
            });
        const std::vector<float> got = rendered(dir, in, " --thresh 0.5" + settingOptions(setting));
        EXPECT_EQ(firstDifference(got, want), -1) << channels << " channels";
    }
}

// A threshold file: its first sample of each of render's blocks counts, so
// the core is given the same steps at the same frames, in the oversampled
// modes read once per call of the module at the high rate. The file runs on
// past the input, through the tail.
TEST_P(RenderEqualsThePlugins, CoreWithAThresholdFile) {
    const Setting& setting = GetParam();
    const std::string dir = scratchDirectory("plugins-thresh");
    const uint32_t block = 100;
    const AudioData in = inputFile(2, 6000);
    AudioData thresholds;
    thresholds.rate = kRate;
    for (size_t k = 0; k < 6100; ++k) thresholds.samples.push_back(0.2f + 0.6f * static_cast<float>((k * 7919) % 1000) / 1000.0f);
    ASSERT_TRUE(writeAudioFile(dir + "/t.wav", thresholds));
    PluginCore core(2, kRate, coreSetting(setting));
    ASSERT_TRUE(core.ok());
    const std::vector<float> want =
        alignedOutput(channelsOf(in), core.latency(), block, [&](auto& padded, auto& out, uint32_t from, uint32_t to) {
            runCore(core, padded, out, from, to, thresholds.samples[from]);
        });
    const std::vector<float> got = rendered(dir, in, " --thresh-file t.wav --block 100" + settingOptions(setting));
    EXPECT_EQ(firstDifference(got, want), -1);
}

// The CLAP plug-in itself, its parameters set before it is activated, its
// output shifted by the latency it reports. Skipped while the plug-in
// offers the threshold alone.
TEST_P(RenderEqualsThePlugins, ClapPluginAtTheSameSettings) {
    const Setting& setting = GetParam();
    namespace clap = plugin_hosts::clap;
    clap::ClapFile file;
    ASSERT_TRUE(file.ok());
    for (const clap::PluginShape& shape : clap::kPlugins) {
        clap::Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_NE(plugin.params, nullptr);
        const uint32_t count = plugin.params->count(plugin.plugin());
        if (count == 1) GTEST_SKIP() << "the CLAP plug-in offers its threshold alone";
        // The parameters by name, as a host finds them.
        clap::EventList settings;
        settings.add(0, 0.5, 0);
        int found = 0;
        for (uint32_t k = 0; k < count; ++k) {
            clap_param_info_t info{};
            ASSERT_TRUE(plugin.params->get_info(plugin.plugin(), k, &info));
            const std::string name = info.name;
            const double value = name == "Drive"     ? setting.drive
                                 : name == "Output"  ? setting.output
                                 : name == "Mix"     ? setting.mix
                                 : name == "Quality" ? setting.choice
                                                     : -1.0;
            if (value == -1.0) continue;
            settings.add(0, value, info.id);
            ++found;
        }
        ASSERT_EQ(found, 4) << "Drive, Output, Mix and Quality";
        plugin.flush(settings);
        ASSERT_TRUE(plugin.activate(kRate, 4096));
        const auto* latencies =
            static_cast<const clap_plugin_latency_t*>(plugin.plugin()->get_extension(plugin.plugin(), CLAP_EXT_LATENCY));
        ASSERT_NE(latencies, nullptr);
        const uint32_t latency = latencies->get(plugin.plugin());
        EXPECT_EQ(latency, vorlix_effect::EffectChain::latencyOf(factorOf(setting.choice)));

        const AudioData in = inputFile(shape.channels, 20000);
        const std::vector<float> want =
            alignedOutput(channelsOf(in), latency, 512, [&](auto& padded, auto& out, uint32_t from, uint32_t to) {
                float* inputs[2] = {};
                float* outputs[2] = {};
                for (size_t c = 0; c < padded.size(); ++c) {
                    inputs[c] = padded[c].data() + from;
                    outputs[c] = out[c].data() + from;
                }
                ASSERT_EQ(plugin.process(inputs, outputs, to - from), CLAP_PROCESS_CONTINUE);
            });
        const std::string dir = scratchDirectory("plugins-clap");
        const std::vector<float> got = rendered(dir, in, " --thresh 0.5" + settingOptions(setting));
        EXPECT_EQ(firstDifference(got, want), -1) << shape.id;
    }
}

}  // namespace
}  // namespace tool_test
