// What each plug-in format costs a host per sample: the mono plug-in of each
// format, loaded from its file by the format's own entry through the small
// hosts the tests use (tests/plugin_hosts/), run in place over a stretch of
// signal that stays in cache, block by block, with no parameter changes
// after the first block's. The LV2 plug-in is the baseline ("lv2"), the
// module library through record.process the floor ("module"): each format's
// front end adds its calls and the adapter's split of the block to the
// module's own cost, and the CLAP and VST3 hosts their process records.
//
// Names: <input>/<format>/<block>; bench/kernel_table.py --baseline lv2.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "clap_host.h"
#include "host_instance.h"
#include "lv2_host.h"
#include "module_library.h"
#include "vst3_host.h"

namespace {

constexpr int32_t kStretch = 32768;
constexpr double kRate = 48000.0;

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

// ------------------------------------------------------------------- LV2 --
class Lv2Runner : public FormatRunner {
public:
    explicit Lv2Runner(const std::vector<float>& input)
        : FormatRunner(input), instance_(plugin_hosts::lv2::kMonoUri, kRate) {
        if (!instance_.ok()) return;
        instance_.connect(2, &threshold_);
        instance_.activate();
        ready_ = true;
    }
    ~Lv2Runner() override {
        if (ready_) instance_.deactivate();
    }
    bool ok() const override { return ready_; }
    void run(int32_t at, int32_t count) override {
        float* block = samples_.data() + at;
        instance_.connect(0, block);
        instance_.connect(1, block);
        instance_.run(static_cast<uint32_t>(count));
    }

private:
    plugin_hosts::lv2::PluginInstance instance_;
    float threshold_ = bench::kThreshold;
    bool ready_ = false;
};

// ---------------------------------------------------------- CLAP, VST3 --
// A plug-in made and activated through the format's host; the threshold is
// set once, by a change at the first block's start.
template <class File, class Plugin, class Changes>
class HostedRunner : public FormatRunner {
public:
    template <class Shape>
    HostedRunner(const std::vector<float>& input, const Shape& shape) : FormatRunner(input), plugin_(file_, shape) {
        ready_ = plugin_.ok() && plugin_.activate(kRate);
    }
    bool ok() const override { return ready_; }
    void run(int32_t at, int32_t count) override {
        float* channel = samples_.data() + at;
        plugin_.process(&channel, &channel, static_cast<uint32_t>(count), first_ ? &threshold_ : nullptr);
        first_ = false;
    }

protected:
    File file_;
    Plugin plugin_;
    Changes threshold_;
    bool first_ = true;
    bool ready_ = false;
};

class ClapRunner : public HostedRunner<plugin_hosts::clap::ClapFile, plugin_hosts::clap::Plugin,
                                       plugin_hosts::clap::EventList> {
public:
    explicit ClapRunner(const std::vector<float>& input) : HostedRunner(input, plugin_hosts::clap::kPlugins[0]) {
        threshold_.add(0, static_cast<double>(bench::kThreshold));
    }
};

class Vst3Runner : public HostedRunner<plugin_hosts::vst3::Vst3File, plugin_hosts::vst3::Plugin,
                                       plugin_hosts::vst3::ParameterChanges> {
public:
    // At the position the plug-in's controller gives for the threshold, as a
    // host asks (VST3 runs at its five digits, 0.70711: the same cost).
    explicit Vst3Runner(const std::vector<float>& input) : HostedRunner(input, plugin_hosts::vst3::kClasses[0]) {
        if (!ready_) return;
        threshold_.add(0, plugin_.e()->plain_parameter_to_normalised(plugin_.controller, 0,
                                                                     static_cast<double>(bench::kThreshold)));
    }
};

// ------------------------------------------------ the module, for a floor --
class ModuleRunner : public FormatRunner {
public:
    explicit ModuleRunner(const std::vector<float>& input)
        : FormatRunner(input), library_(VORLIX_LIBRARY_PATH), host_(library_) {
        if (!library_.loaded() || !host_.create()) return;
        host_.connectAudioPins(kStretch);
        std::copy(samples_.begin(), samples_.end(), host_.buffer(vorlix_host::kSignalPin));
        float* threshold = host_.buffer(vorlix_host::kThreshPin);
        std::fill(threshold, threshold + kStretch, bench::kThreshold);
        host_.open();
        host_.pinState(vorlix_host::kSignalPin, vorlix_host::wire::STATE_STREAMING);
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
