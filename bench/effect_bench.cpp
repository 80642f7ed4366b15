// What the effect chain costs per frame, with the module itself as its
// shaper, driven through its own entry points as the plug-ins drive it
// (ModuleChannel): at rest in Exact beside 1.1.0's plug-in core
// (SaturatorCore::run, unchanged since that release; the chain's shortcut
// must cost no more, +-5 %) and the module called alone, then Exact with
// gains and the oversampled modes. Mono and stereo (a stereo frame is two
// samples), the channels' buffers apart, blocks of 64 to 4096 frames over a
// stretch of signal that stays in cache.
//
// Names: <channels>/<variant>/<block>; bench/kernel_table.py --baseline saturator_core.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "effect_chain.h"
#include "module_channel.h"
#include "saturator_core.h"

namespace {

using vorlix_adapter::ModuleChannel;
using vorlix_effect::EffectChain;
using vorlix_effect::Shaper;

constexpr int32_t kStretch = 32768;
constexpr uint32_t kMaxBlock = 4096;
constexpr double kRate = 48000.0;

// One set of buffers for every variant, so that none gains by where its
// buffers happen to lie (the module's vector body notices the alignment).
struct Buffers {
    alignas(64) float in[2][kStretch];
    alignas(64) float out[2][kStretch];
};
Buffers& buffers() {
    static Buffers* shared = [] {
        auto* b = new Buffers;
        const std::vector<float> signals[2] = {bench::sine(0.5, kStretch, true), bench::sine(1.5, kStretch, true)};
        for (int c = 0; c < 2; ++c) {
            for (int32_t i = 0; i < kStretch; ++i) {
                b->in[c][i] = signals[c][static_cast<size_t>(i)];
                b->out[c][i] = 0.0f;
            }
        }
        return b;
    }();
    return *shared;
}

void moduleShape(void* context, const float* in, float* out, uint32_t frames, float threshold) {
    static_cast<ModuleChannel*>(context)->process(in, &threshold, out, frames);
}

enum class Path { SaturatorCore, Module, Chain };

struct Variant {
    const char* name;
    Path path;
    float drive, output, mix;
    int factor;
};

const Variant kVariants[] = {
    {"saturator_core", Path::SaturatorCore, 0, 0, 1, 1},  // 1.1.0's plug-ins
    {"module", Path::Module, 0, 0, 1, 1},                 // each channel's module called alone
    {"rest", Path::Chain, 0, 0, 1, 1},                    // Exact at rest: straight through the module
    {"gains", Path::Chain, 6, -6, 1, 1},                  // Exact with Drive and Output
    {"gains_mix", Path::Chain, 6, -6, 0.5f, 1},
    {"2x", Path::Chain, 6, -6, 1, 2},
    {"4x", Path::Chain, 6, -6, 1, 4},
    {"8x", Path::Chain, 6, -6, 1, 8},
    {"4x_mix", Path::Chain, 6, -6, 0.5f, 4},
};

class Runner {
public:
    Runner(const Variant& variant, int channels) : variant_(variant), channels_(channels), core_(channels) {
        Shaper shapers[2];
        for (int c = 0; c < channels; ++c) {
            inputs_[c] = buffers().in[c];
            outputs_[c] = buffers().out[c];
            if (!modules_[c].open(kRate)) return;
            shapers[c] = Shaper{&modules_[c], moduleShape};
        }
        chain_.setDrive(variant.drive);
        chain_.setOutput(variant.output);
        chain_.setMix(variant.mix);
        chain_.setFactor(variant.factor);
        core_.setThreshold(bench::kThreshold);
        ok_ = chain_.prepare(kRate, kMaxBlock, channels, shapers) && core_.open(kRate);
    }
    bool ok() const { return ok_; }

    void run(int32_t at, int32_t count) {
        const auto from = static_cast<uint32_t>(at);
        const uint32_t to = from + static_cast<uint32_t>(count);
        switch (variant_.path) {
            case Path::SaturatorCore:
                core_.run(inputs_, outputs_, from, to);
                break;
            case Path::Module: {
                float threshold = bench::kThreshold;
                for (int c = 0; c < channels_; ++c) {
                    modules_[c].process(inputs_[c] + at, &threshold, outputs_[c] + at, to - from);
                }
                break;
            }
            case Path::Chain:
                chain_.run(inputs_, outputs_, from, to, bench::kThreshold);
                break;
        }
    }

private:
    const Variant& variant_;
    int channels_;
    bool ok_ = false;
    ModuleChannel modules_[2];
    EffectChain chain_;
    vorlix_adapter::SaturatorCore core_;
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
};

void runVariant(benchmark::State& state, Runner* runner) {
    bench::walkBlocks(state, kStretch, [runner](int32_t at, int32_t block) { runner->run(at, block); });
}

}  // namespace

int main(int argc, char** argv) {
    static std::vector<std::unique_ptr<Runner>> runners;
    for (int channels : {1, 2}) {
        const std::string layout = channels == 1 ? "mono" : "stereo";
        for (const Variant& variant : kVariants) {
            runners.push_back(std::make_unique<Runner>(variant, channels));
            if (!runners.back()->ok()) return 1;
            benchmark::RegisterBenchmark((layout + "/" + variant.name).c_str(), runVariant, runners.back().get())
                ->RangeMultiplier(4)
                ->Range(64, 4096);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runners.clear();
    return 0;
}
