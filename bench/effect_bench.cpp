// What the effect chain costs per frame, with the module itself as its
// shaper, driven through its own entry points as the plug-ins drive it
// (ModuleChannel): at rest in Exact beside 1.1.0's plug-in core
// (released_core.h, its SaturatorCore::run; the chain's shortcut must cost
// no more, +-5 %), the plug-ins' core as it is now (SaturatorCore, the chain
// around ModuleChannel's shaper) and the module called alone, Exact with gains,
// and the oversampled modes: each factor at Drive and Output 0 dB and Mix
// 100 %, and 4x with gains and with Mix. Mono and stereo (a stereo frame is
// two samples), the channels' buffers apart, blocks of 64 to 4096 frames
// over a stretch of signal that stays in cache.
//
// The rows mono and stereo run the bodies this machine ships. The rows
// <channels>_<body> run the oversampled variants with one body forced in
// both the oversampler's filters and the shaper, so that a machine without
// AVX2 is measured here too: the shaper is then the kernel's body called
// directly (saturateSpanWith), the module's curve without its entry points.
//
// Names: <row>/<variant>/<block>; bench/kernel_table.py --baseline saturator_core.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "effect_chain.h"
#include "halfband_bodies.h"
#include "module_channel.h"
#include "released_core.h"
#include "saturate_kernel.h"
#include "saturator_core.h"

namespace {

using vorlix::KernelBody;
using vorlix_adapter::ModuleChannel;
using vorlix_effect::EffectChain;
using vorlix_effect::Shaper;
using vorlix_oversampling::HalfbandBody;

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

// The kernel's body named by `context` (a KernelBody), over the whole run:
// the oversampled modes give it kChunkFrames x factor samples at a time.
void kernelShape(void* context, const float* in, float* out, uint32_t frames, float threshold) {
    vorlix::saturateSpanWith(*static_cast<const KernelBody*>(context), in, out, static_cast<int32_t>(frames),
                             threshold);
}

// A row's bodies: the shipped ones (the module through its entry points),
// or one forced in the filters and the kernel alike.
struct Bodies {
    const char* name;  // the row's suffix; "" for the shipped bodies
    bool forced;
    HalfbandBody filters;
    KernelBody kernel;
};

const Bodies kShipped = {"", false, HalfbandBody::Scalar, KernelBody::Scalar};
const Bodies kForced[] = {
    {"_sse2", true, HalfbandBody::Sse2, KernelBody::Sse2},
    {"_avx2", true, HalfbandBody::Avx2, KernelBody::Avx2},
};

enum class Path { ReleasedCore, SaturatorCore, Module, Chain };

struct Variant {
    const char* name;
    Path path;
    float drive, output, mix;
    int factor;
};

const Variant kVariants[] = {
    {"saturator_core", Path::ReleasedCore, 0, 0, 1, 1},   // 1.1.0's plug-ins
    {"core", Path::SaturatorCore, 0, 0, 1, 1},            // the plug-ins' core now, at rest
    {"module", Path::Module, 0, 0, 1, 1},                 // each channel's module called alone
    {"rest", Path::Chain, 0, 0, 1, 1},                    // Exact at rest: straight through the module
    {"gains", Path::Chain, 6, -6, 1, 1},                  // Exact with Drive and Output
    {"gains_mix", Path::Chain, 6, -6, 0.5f, 1},
    {"2x", Path::Chain, 0, 0, 1, 2},                      // Quality alone
    {"4x", Path::Chain, 0, 0, 1, 4},
    {"8x", Path::Chain, 0, 0, 1, 8},
    {"4x_gains", Path::Chain, 6, -6, 1, 4},
    {"4x_mix", Path::Chain, 6, -6, 0.5f, 4},
};

class Runner {
public:
    Runner(const Variant& variant, int channels, const Bodies& bodies)
        : variant_(variant), channels_(channels), bodies_(bodies), released_(channels), core_(channels) {
        Shaper shapers[2];
        for (int c = 0; c < channels; ++c) {
            inputs_[c] = buffers().in[c];
            outputs_[c] = buffers().out[c];
            if (!modules_[c].open(kRate)) return;
            shapers[c] = bodies.forced ? Shaper{const_cast<KernelBody*>(&bodies_.kernel), kernelShape}
                                       : Shaper{&modules_[c], moduleShape};
        }
        chain_.setDrive(variant.drive);
        chain_.setOutput(variant.output);
        chain_.setMix(variant.mix);
        chain_.setFactor(variant.factor);
        core_.set(vorlix_adapter::kThreshold, bench::kThreshold);
        ok_ = chain_.prepare(kRate, kMaxBlock, channels, shapers) && released_.open(kRate) &&
              core_.open(kRate, kMaxBlock);
    }
    bool ok() const { return ok_; }
    const Bodies& bodies() const { return bodies_; }

    void run(int32_t at, int32_t count) {
        const auto from = static_cast<uint32_t>(at);
        const uint32_t to = from + static_cast<uint32_t>(count);
        switch (variant_.path) {
            case Path::ReleasedCore:
                released_.run(inputs_, outputs_, from, to, bench::kThreshold);
                break;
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
    const Bodies& bodies_;
    bool ok_ = false;
    ModuleChannel modules_[2];
    EffectChain chain_;
    bench::ReleasedCore released_;
    vorlix_adapter::SaturatorCore core_;
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
};

void runVariant(benchmark::State& state, Runner* runner) {
    const Bodies& bodies = runner->bodies();
    if (bodies.forced && !vorlix_oversampling::useHalfbandBody(bodies.filters)) {
        state.SkipWithError("body not available");
        return;
    }
    bench::walkBlocks(state, kStretch, [runner](int32_t at, int32_t block) { runner->run(at, block); });
    vorlix_oversampling::useHalfbandBody(vorlix_oversampling::shippedHalfbandBody());
}

bool available(const Bodies& bodies) {
    return vorlix_oversampling::halfbandBodyAvailable(bodies.filters) && vorlix::kernelBodyAvailable(bodies.kernel);
}

}  // namespace

int main(int argc, char** argv) {
    static std::vector<std::unique_ptr<Runner>> runners;
    auto add = [](const std::string& row, const Variant& variant, int channels, const Bodies& bodies) {
        runners.push_back(std::make_unique<Runner>(variant, channels, bodies));
        if (!runners.back()->ok()) return false;
        benchmark::RegisterBenchmark((row + "/" + variant.name).c_str(), runVariant, runners.back().get())
            ->RangeMultiplier(4)
            ->Range(64, 4096);
        return true;
    };
    for (int channels : {1, 2}) {
        const std::string layout = channels == 1 ? "mono" : "stereo";
        for (const Variant& variant : kVariants) {
            if (!add(layout, variant, channels, kShipped)) return 1;
        }
    }
    for (int channels : {1, 2}) {
        const std::string layout = channels == 1 ? "mono" : "stereo";
        for (const Bodies& bodies : kForced) {
            if (!available(bodies)) continue;
            for (const Variant& variant : kVariants) {
                if (variant.factor > 1 && !add(layout + bodies.name, variant, channels, bodies)) return 1;
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runners.clear();
    return 0;
}
