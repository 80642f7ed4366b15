// The kernel as a host calls it: the library and the literal-loop module
// (literal_module.cpp), each loaded from its file like any module library,
// opened, and called through record.process block by block over a stretch
// of 32 Ki samples that stays in cache. The inputs do not repeat within a
// branch predictor's reach.
//
// Names: <input>/<module>/<block>, with the literal module as "literal", so
// that bench/kernel_table.py gives the library's ratio to it.
//
// VORLIX_BENCH_COMPARE="name=path,..." adds other builds of the library (an
// earlier commit's, say), each as a column of its own, measured in the same
// interleaved run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host_instance.h"
#include "module_library.h"

namespace {

using bench::Input;
using vorlix_host::HostInstance;
using vorlix_host::ModuleLibrary;

constexpr int32_t kStretch = 32768;
constexpr size_t kSignal = 0, kThresh = 1;

// One opened instance with its Signal holding `input` and a constant Thresh.
std::unique_ptr<HostInstance> openInstance(const ModuleLibrary& library, const std::vector<float>& input) {
    auto host = std::make_unique<HostInstance>(library);
    if (!host->create()) return nullptr;
    host->connectAudioPins(kStretch);
    std::copy(input.begin(), input.end(), host->buffer(kSignal));
    std::fill(host->buffer(kThresh), host->buffer(kThresh) + kStretch, bench::kThreshold);
    host->open();
    host->pinState(0, vorlix_host::wire::STATE_STREAMING);  // the plain kernel, no settling count
    return host;
}

struct NamedLibrary {
    std::string name;
    std::unique_ptr<ModuleLibrary> library;
};

// "name=path,name=path"; an item without a name is named by its position.
std::vector<NamedLibrary> comparedLibraries(const char* list) {
    std::vector<NamedLibrary> libraries;
    std::string rest = list != nullptr ? list : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        std::string name = equals == std::string::npos ? "compared" + std::to_string(libraries.size() + 1)
                                                       : item.substr(0, equals);
        const std::string path = equals == std::string::npos ? item : item.substr(equals + 1);
        libraries.push_back({name, std::make_unique<ModuleLibrary>(path)});
    }
    return libraries;
}

void runModule(benchmark::State& state, HostInstance* host) {
    vorlix_host::WireRecord* record = host->record();
    bench::walkBlocks(state, kStretch, [record](int32_t at, int32_t block) {
        record->process(record->object, at, block);
    });
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = {
        {"sine_drive_0.5", bench::sine(0.5, kStretch, true)},
        {"sine_drive_2", bench::sine(2.0, kStretch, true)},
        {"sine_drive_8", bench::sine(8.0, kStretch, true)},
        {"noise_drive_2", bench::noise(2.0, kStretch)},
    };
    static std::vector<NamedLibrary> modules;
    modules.push_back({"literal", std::make_unique<ModuleLibrary>(LITERAL_MODULE_PATH)});
    modules.push_back({"vorlix", std::make_unique<ModuleLibrary>(VORLIX_LIBRARY_PATH)});
    for (NamedLibrary& compared : comparedLibraries(std::getenv("VORLIX_BENCH_COMPARE"))) {
        modules.push_back(std::move(compared));
    }
    for (const NamedLibrary& m : modules) {
        if (!m.library->loaded()) {
            std::fprintf(stderr, "cannot load %s: %s\n", m.library->path().c_str(), m.library->error().c_str());
            return 1;
        }
    }
    static std::vector<std::unique_ptr<HostInstance>> instances;
    for (const Input& input : inputs) {
        for (const NamedLibrary& m : modules) {
            instances.push_back(openInstance(*m.library, input.samples));
            if (instances.back() == nullptr) return 1;
            benchmark::RegisterBenchmark((std::string(input.name) + "/" + m.name).c_str(), runModule,
                                         instances.back().get())
                ->Arg(1)->Arg(2)->Arg(3)->Arg(7)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)
                ->UseRealTime();  // as in kernel_bench
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    instances.clear();
    modules.clear();
    return 0;
}
