// The saturation kernel per sample: the literal loop, the shipped kernel and
// each body, over block sizes from 1 to 4096 and four inputs. Each block is
// taken in turn from a longer stretch of signal, so that a branchy loop
// cannot learn one block's pattern by heart.
//
// Names: <input>/<kernel>/<block>. bench/kernel_table.py turns the JSON
// output into a table with each kernel's ratio to the literal loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "saturate_kernel.h"
#include "saturate_kernel_bodies.h"

namespace {

using namespace vorlix;

// limit = 2T = sqrt(2): a sine at drive 2 clips for half of its period.
const float kThreshold = 0.70710678f;
constexpr int32_t kStretch = 16384;  // samples; in and out stay in L2
constexpr double kPi = 3.14159265358979323846;

struct Input {
    const char* name;
    std::vector<float> samples;
};

std::vector<float> sine(double drive) {
    std::vector<float> s(kStretch);
    for (int32_t i = 0; i < kStretch; ++i) {
        // 440 Hz at 44.1 kHz
        s[static_cast<size_t>(i)] = static_cast<float>(drive * std::sin(2.0 * kPi * 440.0 * i / 44100.0));
    }
    return s;
}

std::vector<float> noise(double drive) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> uniform(-drive, drive);
    std::vector<float> s(kStretch);
    for (float& v : s) v = static_cast<float>(uniform(random));
    return s;
}

using Kernel = void (*)(const float*, float*, int32_t, float);

void runKernel(benchmark::State& state, Kernel kernel, const std::vector<float>* input) {
    const int32_t block = static_cast<int32_t>(state.range(0));
    std::vector<float> output(kStretch);
    const float* in = input->data();
    float* out = output.data();
    int32_t at = 0;
    for (auto _ : state) {
        kernel(in + at, out + at, block, kThreshold);
        benchmark::ClobberMemory();
        at += block;
        if (at + block > kStretch) at = 0;
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * block,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = {
        {"sine_drive_0.5", sine(0.5)},
        {"sine_drive_2", sine(2.0)},
        {"sine_drive_8", sine(8.0)},
        {"noise_drive_2", noise(2.0)},
    };
    struct Named {
        std::string name;
        Kernel kernel;
        bool available;
    };
    std::vector<Named> kernels = {
        {"literal", saturateSpanReference, true},
        {std::string("shipped_") + kernelBodyName(shippedKernelBody()), saturateSpan, true},
        {"scalar", saturateBodyScalar, true},
    };
#if VORLIX_KERNEL_X86
    kernels.push_back({"sse2", saturateBodySse2, kernelBodyAvailable(KernelBody::Sse2)});
    kernels.push_back({"avx2", saturateBodyAvx2, kernelBodyAvailable(KernelBody::Avx2)});
#endif
    for (const Input& input : inputs) {
        for (const Named& k : kernels) {
            if (!k.available) continue;
            benchmark::RegisterBenchmark((std::string(input.name) + "/" + k.name).c_str(), runKernel,
                                         k.kernel, &input.samples)
                ->Arg(1)->Arg(7)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)
                // Wall time: the run is pinned to one core, and under Wine the
                // process CPU clock ticks too coarsely for short repetitions.
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
