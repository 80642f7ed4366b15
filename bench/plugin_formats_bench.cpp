// What each plug-in format costs a host per sample: the mono plug-in of each
// format, loaded from its file by the format's own entry through the small
// hosts the tests use (tests/plugin_hosts/), run in place over a stretch of
// signal that stays in cache, block by block, with no parameter changes
// after the first block's. The LV2 plug-in is the baseline ("lv2"), the
// module library through record.process the floor ("module"): each format's
// front end adds its calls and the adapter's split of the block to the
// module's own cost, and the CLAP and VST3 hosts their process records.
//
// VORLIX_BENCH_PLUGINS="name=folder,..." adds the plug-ins of other builds
// as columns of the same interleaved run, <format>_<name>: each folder
// holds vorlix.lv2/, vorlix.clap and vorlix.vst3/ as a build makes them
// (./dev bench puts the last release's there, built from its commit by
// tools/dev/reference-build.sh). Their threshold is set as this build's is.
//
// Names: <input>/<format>/<block>; bench/kernel_table.py --baseline lv2.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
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
    // This build's mono plug-in, or that of the bundle in `otherBundle`.
    Lv2Runner(const std::vector<float>& input, const std::string& otherBundle)
        : FormatRunner(input),
          instance_(otherBundle.empty() ? plugin_hosts::lv2::bundlePlugin(plugin_hosts::lv2::kMonoUri)
                                        : plugin_hosts::lv2::otherBundlePlugin(otherBundle.c_str(),
                                                                               plugin_hosts::lv2::kMonoUri),
                    kRate) {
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
    HostedRunner(const std::vector<float>& input, const std::string& path, const Shape& shape)
        : FormatRunner(input), file_(path), plugin_(file_, shape) {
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
    // This build's .clap, or the one at `otherFile`.
    ClapRunner(const std::vector<float>& input, const std::string& otherFile)
        : HostedRunner(input, otherFile.empty() ? VORLIX_CLAP_FILE : otherFile, plugin_hosts::clap::kPlugins[0]) {
        threshold_.add(0, static_cast<double>(bench::kThreshold));
    }
};

class Vst3Runner : public HostedRunner<plugin_hosts::vst3::Vst3File, plugin_hosts::vst3::Plugin,
                                       plugin_hosts::vst3::ParameterChanges> {
public:
    // At the position the plug-in's controller gives for the threshold, as a
    // host asks (VST3 runs at its five digits, 0.70711: the same cost).
    // This build's bundle's binary, or the one at `otherFile`.
    Vst3Runner(const std::vector<float>& input, const std::string& otherFile)
        : HostedRunner(input, otherFile.empty() ? VORLIX_VST3_BINARY : otherFile, plugin_hosts::vst3::kClasses[0]) {
        if (!ready_) return;
        threshold_.add(0, plugin_.e()->plain_parameter_to_normalised(plugin_.controller, 0,
                                                                     static_cast<double>(bench::kThreshold)));
    }
};

// ------------------------------------------------ the module, for a floor --
class ModuleRunner : public FormatRunner {
public:
    ModuleRunner(const std::vector<float>& input, const std::string&)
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

// A column: the runner made from `file` ("" for this build's), named `column`.
template <typename Runner>
bool addFormat(const std::string& column, const std::string& file, const bench::Input& input,
               std::vector<std::unique_ptr<FormatRunner>>& runners) {
    runners.push_back(std::make_unique<Runner>(input.samples, file));
    if (!runners.back()->ok()) {
        std::fprintf(stderr, "the %s plug-in did not start%s%s\n", column.c_str(), file.empty() ? "" : ": ",
                     file.c_str());
        return false;
    }
    benchmark::RegisterBenchmark((std::string(input.name) + "/" + column).c_str(), runFormat, runners.back().get())
        ->Arg(16)->Arg(64)->Arg(256)->Arg(1024)
        ->UseRealTime();
    return true;
}

// The other builds of VORLIX_BENCH_PLUGINS, as (name, folder) pairs.
std::vector<std::pair<std::string, std::string>> otherBuilds() {
    std::vector<std::pair<std::string, std::string>> builds;
    const char* list = std::getenv("VORLIX_BENCH_PLUGINS");
    std::string rest = list != nullptr ? list : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "VORLIX_BENCH_PLUGINS wants name=folder, not %s\n", item.c_str());
            continue;
        }
        builds.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    return builds;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<bench::Input> inputs = {
        {"sine_drive_0.5", bench::sine(0.5, kStretch, true)},
        {"sine_drive_2", bench::sine(2.0, kStretch, true)},
    };
    static std::vector<std::unique_ptr<FormatRunner>> runners;
    const auto others = otherBuilds();
    // Each format's column, then the other builds' of the same format.
    const char* const vst3Binary = "/vorlix.vst3/Contents/x86_64-linux/vorlix.so";
    for (const bench::Input& input : inputs) {
        bool ok = addFormat<Lv2Runner>("lv2", "", input, runners);
        for (const auto& [name, folder] : others) {
            ok = ok && addFormat<Lv2Runner>("lv2_" + name, folder + "/vorlix.lv2/", input, runners);
        }
        ok = ok && addFormat<ClapRunner>("clap", "", input, runners);
        for (const auto& [name, folder] : others) {
            ok = ok && addFormat<ClapRunner>("clap_" + name, folder + "/vorlix.clap", input, runners);
        }
        ok = ok && addFormat<Vst3Runner>("vst3", "", input, runners);
        for (const auto& [name, folder] : others) {
            ok = ok && addFormat<Vst3Runner>("vst3_" + name, folder + vst3Binary, input, runners);
        }
        ok = ok && addFormat<ModuleRunner>("module", "", input, runners);
        if (!ok) return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runners.clear();
    return 0;
}
