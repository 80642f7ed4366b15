// The plug-ins' new controls through lilv, as a host drives them: a session
// of 1.1.0 (only its ports set, the new ones at their defaults from the
// bundle) gives the module's samples bit for bit; the latency port is the
// delay a low sine sees at each Quality; a Quality change fades over and
// reports its new latency at once; the enabled port crossfades to the
// delayed input and back; a port changed between runs acts from the run's
// first frame; activate starts afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "aliasing.h"
#include "plugin_rig.h"

namespace lv2_test {
namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kMoveFrames = 960;  // 20 ms at 48 kHz

// The control ports past the threshold (Drive to the latency output), held
// here and connected, each at the default the bundle gives it.
struct Controls {
    explicit Controls(const PluginShape& plugin) : shape(plugin) {
        const LilvPlugin* lilvPlugin = bundlePlugin(shape.uri);
        std::vector<float> defaults(lilv_plugin_get_num_ports(lilvPlugin));
        lilv_plugin_get_port_ranges_float(lilvPlugin, nullptr, nullptr, defaults.data());
        for (uint32_t c = kDrive; c <= kLatency; ++c) value[c] = defaults[controlPort(shape, static_cast<Control>(c))];
        value[kLatency] = -1.0f;  // written by each run
    }
    void connect(PluginInstance& instance) {
        for (uint32_t c = kDrive; c <= kLatency; ++c) instance.connect(controlPort(shape, static_cast<Control>(c)), &value[c]);
    }
    float& operator[](Control c) { return value[c]; }

    PluginShape shape;
    float value[kLatency + 1] = {};
};

std::vector<float> sine(double hertz, double amplitude, size_t frames) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hertz * static_cast<double>(i) / kRate));
    return s;
}

// An instance over whole signals, run in blocks of kBlock frames, with its
// controls; `beforeRun(frame)` may set ports before the run starting there.
struct Player {
    Player(const PluginShape& plugin, const std::vector<std::vector<float>>& signals)
        : shape(plugin), instance(plugin.uri, kRate), controls(plugin), inputs(signals),
          outputs(signals.size(), std::vector<float>(signals[0].size(), kSentinel)),
          thresholds(signals[0].size(), 0.5f) {}

    bool start() {
        if (!instance.ok()) return false;
        controls.connect(instance);
        instance.activate();
        return true;
    }

    template <class BeforeRun>
    void play(BeforeRun&& beforeRun, uint32_t block = kBlock) {
        const auto frames = static_cast<uint32_t>(inputs[0].size());
        for (uint32_t at = 0; at < frames; at += block) {
            beforeRun(at);
            const uint32_t count = frames - at < block ? frames - at : block;
            for (int c = 0; c < shape.channels; ++c) {
                const auto ch = static_cast<size_t>(c);
                instance.connect(inputPort(c), inputs[ch].data() + at);
                instance.connect(outputPort(shape, c), outputs[ch].data() + at);
            }
            instance.connect(thresholdPort(shape), shape.cvThreshold ? thresholds.data() + at : &threshold);
            instance.run(count);
        }
    }
    void play() {
        play([](uint32_t) {});
    }

    PluginShape shape;
    PluginInstance instance;
    Controls controls;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float> thresholds;  // the CV plug-in's
    float threshold = 0.5f;
};

std::vector<std::vector<float>> signalsFor(const PluginShape& shape, double hertz, double amplitude, size_t frames) {
    std::vector<std::vector<float>> signals;
    for (int c = 0; c < shape.channels; ++c) signals.push_back(sine(hertz * (1.0 + 0.5 * c), amplitude, frames));
    return signals;
}

double largestStep(const std::vector<float>& s, size_t from, size_t to) {
    double largest = 0.0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) largest = std::fmax(largest, std::fabs(static_cast<double>(s[i]) - s[i - 1]));
    return largest;
}

class Effect : public ::testing::TestWithParam<PluginShape> {};
INSTANTIATE_TEST_SUITE_P(Bundle, Effect, ::testing::ValuesIn(kPlugins));

// A host restores a 1.1.0 session by symbol: the threshold it saved, every
// port it did not know at its bundle's default.
TEST_P(Effect, ASessionOf110GivesTheModulesSamples) {
    const PluginShape shape = GetParam();
    for (float saved : {0.01f, 0.25f, 0.5f, 2.0f, 10.0f}) {
        const std::map<std::string, float> session = {{"thresh", saved}};
        PluginInstance instance(shape.uri, kRate);
        ASSERT_TRUE(instance.ok());
        PluginRig rig(shape, 3000);
        for (auto& input : rig.inputs) input = edgyNoise(3000, saved, 11);
        const LilvPlugin* plugin = bundlePlugin(shape.uri);
        std::vector<float> ports(lilv_plugin_get_num_ports(plugin));
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, ports.data());
        for (const auto& [symbol, value] : session) {
            LilvNode* node = lilv_new_string(bundleWorld(), symbol.c_str());
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, node);
            lilv_node_free(node);
            ASSERT_NE(port, nullptr) << symbol;
            ports[lilv_port_get_index(plugin, port)] = value;
        }
        rig.thresholds.assign(rig.thresholds.size(), ports[thresholdPort(shape)]);
        rig.connect(instance);
        for (uint32_t p = thresholdPort(shape) + 1; p < ports.size(); ++p) instance.connect(p, &ports[p]);
        instance.activate();
        for (uint32_t at = 0; at < 3000; at += 1000) {
            for (int c = 0; c < shape.channels; ++c) {
                instance.connect(inputPort(c), rig.inputs[static_cast<size_t>(c)].data() + at);
                instance.connect(outputPort(shape, c), rig.outputs[static_cast<size_t>(c)].data() + at);
            }
            instance.run(1000);
            EXPECT_EQ(ports[controlPort(shape, kLatency)], 0.0f);
        }
        EXPECT_EQ(rig.mismatch(saved, 3000), "") << "T = " << saved;
    }
}

// The latency port, written every run, against the phase delay of a low
// sine through the plug-in, in frames.
TEST_P(Effect, TheLatencyPortIsTheDelayOfALowSineAtEveryQuality) {
    const PluginShape shape = GetParam();
    constexpr uint32_t kSettle = 4096;
    constexpr uint32_t kFit = 16384;
    for (int quality = 0; quality < 4; ++quality) {
        Player player(shape, signalsFor(shape, 100.0, 0.05, kSettle + kFit));
        ASSERT_TRUE(player.start());
        player.controls[kQuality] = static_cast<float>(quality);
        std::vector<float> reported;
        player.play([&](uint32_t at) {
            if (at > 0) reported.push_back(player.controls[kLatency]);
        });
        reported.push_back(player.controls[kLatency]);
        const float latency = reported[0];
        for (float r : reported) ASSERT_EQ(r, latency) << "Quality " << quality;
        EXPECT_EQ(latency, std::floor(latency));
        EXPECT_EQ(latency == 0.0f, quality == 0);
        for (int c = 0; c < shape.channels; ++c) {
            const double hertz = 100.0 * (1.0 + 0.5 * c);
            const auto& out = player.outputs[static_cast<size_t>(c)];
            const auto fit = vorlix_oversampling::measure::componentAt(out.data() + kSettle, kFit, hertz, kRate);
            double lag = 2.0 * kPi * hertz * kSettle / kRate - fit.phase;
            lag -= 2.0 * kPi * std::round(lag / (2.0 * kPi));  // within half a period either way
            EXPECT_NEAR(lag / (2.0 * kPi * hertz) * kRate, latency, 0.01) << "Quality " << quality << ", channel " << c;
        }
    }
}

// Exact to 4x between two runs: the latency port says 4x's at once, the
// output dips without a click, and from the end of the fade on it is that
// of an instance that ran at 4x all along.
TEST_P(Effect, AQualityChangeFadesOverAndReportsItsLatencyAtOnce) {
    const PluginShape shape = GetParam();
    constexpr uint32_t kFrames = 8192;
    constexpr uint32_t kChange = 2048;
    const auto signals = signalsFor(shape, 200.0, 0.5, kFrames);
    Player switching(shape, signals), steady(shape, signals);
    ASSERT_TRUE(switching.start());
    ASSERT_TRUE(steady.start());
    steady.controls[kQuality] = 2.0f;
    steady.play();
    float reportedAtChange = -1.0f;
    switching.play([&](uint32_t at) {
        if (at == kChange) switching.controls[kQuality] = 2.0f;
        if (at == kChange + kBlock) reportedAtChange = switching.controls[kLatency];
    });
    EXPECT_EQ(reportedAtChange, steady.controls[kLatency]);
    // The fades (10 ms each way) and the silence between: done within 3000 frames.
    constexpr uint32_t kSettled = kChange + 3000;
    for (int c = 0; c < shape.channels; ++c) {
        const auto ch = static_cast<size_t>(c);
        const double sineStep = 2.0 * kPi * 200.0 * (1.0 + 0.5 * c) / kRate * 0.5;
        EXPECT_LE(largestStep(switching.outputs[ch], kChange - 8, kSettled), 1.5 * sineStep) << "channel " << c;
        std::vector<float> tailSwitching(switching.outputs[ch].begin() + kSettled, switching.outputs[ch].end());
        std::vector<float> tailSteady(steady.outputs[ch].begin() + kSettled, steady.outputs[ch].end());
        EXPECT_EQ(firstDifference(tailSwitching, tailSteady, tailSteady.size()), -1) << "channel " << c;
    }
}

// enabled = 0 (the host's bypass) crossfades to the input delayed by the
// latency, over 20 ms without a click, and back to the processed signal,
// which kept running meanwhile.
TEST_P(Effect, DisabledCrossfadesToTheDelayedInputAndBack) {
    const PluginShape shape = GetParam();
    constexpr uint32_t kFrames = 12288;
    constexpr uint32_t kOff = 2048, kOn = 6144;
    const auto signals = signalsFor(shape, 300.0, 0.9, kFrames);
    Player bypassed(shape, signals), never(shape, signals);
    for (Player* p : {&bypassed, &never}) {
        ASSERT_TRUE(p->start());
        p->controls[kQuality] = 2.0f;
        p->controls[kDrive] = 6.0f;
    }
    never.play();
    bypassed.play([&](uint32_t at) {
        if (at == kOff) bypassed.controls[kEnabled] = 0.0f;
        if (at == kOn) bypassed.controls[kEnabled] = 1.0f;
    });
    const auto latency = static_cast<uint32_t>(bypassed.controls[kLatency]);
    ASSERT_GT(latency, 0u);
    for (int c = 0; c < shape.channels; ++c) {
        const auto ch = static_cast<size_t>(c);
        const auto& out = bypassed.outputs[ch];
        const auto& in = signals[ch];
        EXPECT_EQ(firstDifference(out, never.outputs[ch], kOff), -1) << "before";
        for (uint32_t k = kOff + kMoveFrames; k < kOn; ++k) {
            ASSERT_EQ(vorlix_host::sameSample(out[k], in[k - latency]), true) << "channel " << c << ", frame " << k;
        }
        const double step = std::fmax(largestStep(never.outputs[ch], kOff, kOn + kMoveFrames),
                                      largestStep(in, kOff, kOn + kMoveFrames));
        EXPECT_LE(largestStep(out, kOff - 1, kOn + kMoveFrames + 1), 1.2 * step) << "channel " << c;
        std::vector<float> after(out.begin() + kOn + kMoveFrames, out.end());
        std::vector<float> unbypassed(never.outputs[ch].begin() + kOn + kMoveFrames, never.outputs[ch].end());
        EXPECT_EQ(firstDifference(after, unbypassed, after.size()), -1) << "back, channel " << c;
    }
    // Disabled from the first run on: the delayed input from the first frame.
    Player from(shape, signals);
    ASSERT_TRUE(from.start());
    from.controls[kQuality] = 2.0f;
    from.controls[kEnabled] = 0.0f;
    from.play();
    for (uint32_t k = 0; k < kFrames; ++k) {
        const float want = k < latency ? 0.0f : signals[0][k - latency];
        ASSERT_TRUE(vorlix_host::sameSample(from.outputs[0][k], want)) << "frame " << k;
    }
}

// Drive, Output and Mix changed between two runs: the same samples as
// without the change up to the run, and another one at its first frame (at
// 4x Drive's change goes through the filters first: heard within their
// delay).
TEST_P(Effect, APortChangedBetweenRunsActsFromTheRunsFirstFrame) {
    const PluginShape shape = GetParam();
    const std::pair<Control, float> changes[] = {{kDrive, 12.0f}, {kOutput, -12.0f}, {kMix, 30.0f}};
    constexpr uint32_t kChange = 1024 + 7;  // runs of this length: the second starts where the sine is not near zero
    for (int quality : {0, 2}) {
        for (const auto& change : changes) {
            const auto signals = signalsFor(shape, 220.0, 0.8, 4096);
            Player changed(shape, signals), unchanged(shape, signals);
            for (Player* p : {&changed, &unchanged}) {
                ASSERT_TRUE(p->start());
                p->controls[kQuality] = static_cast<float>(quality);
            }
            unchanged.play([](uint32_t) {}, kChange);
            changed.play([&](uint32_t at) {
                if (at == kChange) changed.controls[change.first] = change.second;
            }, kChange);
            const auto& a = changed.outputs[0];
            const auto& b = unchanged.outputs[0];
            SCOPED_TRACE(::testing::Message() << "control " << change.first << ", Quality " << quality);
            EXPECT_EQ(firstDifference(a, b, kChange), -1);
            const long heard = firstDifference(std::vector<float>(a.begin() + kChange, a.end()),
                                               std::vector<float>(b.begin() + kChange, b.end()), a.size() - kChange);
            const long within = quality != 0 && change.first == kDrive ? static_cast<long>(changed.controls[kLatency]) : 0;
            EXPECT_GE(heard, 0);
            EXPECT_LE(heard, within);
        }
    }
}

// activate is a fresh start: nothing of the filters from before, and the
// first run at the ports' values with no move.
TEST_P(Effect, ActivateStartsAfresh) {
    const PluginShape shape = GetParam();
    const auto loud = signalsFor(shape, 1000.0, 0.9, 4096);
    Player player(shape, loud);
    ASSERT_TRUE(player.start());
    player.controls[kQuality] = 3.0f;
    player.play();
    player.instance.deactivate();
    player.controls[kDrive] = 6.0f;  // set while inactive
    player.instance.activate();
    const auto fresh = signalsFor(shape, 440.0, 0.5, 2048);
    player.inputs = fresh;
    for (auto& out : player.outputs) out.assign(2048, kSentinel);
    player.play();
    Player started(shape, fresh);
    ASSERT_TRUE(started.start());
    started.controls[kQuality] = 3.0f;
    started.controls[kDrive] = 6.0f;
    started.play();
    for (int c = 0; c < shape.channels; ++c) {
        const auto ch = static_cast<size_t>(c);
        EXPECT_EQ(firstDifference(player.outputs[ch], started.outputs[ch], 2048), -1) << "channel " << c;
    }
}

}  // namespace
}  // namespace lv2_test
