// The saturation kernel per sample: the literal loop and each vector body,
// over block sizes from 4 (the fewest a body takes) to 4096 and four
// inputs, and the floor a body cannot go below: widening each sample to
// double and narrowing it back, and nothing else. Each block is taken in
// turn from a longer stretch of signal. What a host gets, the module's
// routine with its choice by count, is host_path_bench's to measure.
//
// Names: <input>/<kernel>/<block>. bench/kernel_table.py turns the JSON
// output into a table with each kernel's ratio to the literal loop.
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "conversion_floor.h"
#include "saturate_kernel.h"

namespace {

using namespace vorlix;
using bench::Input;

constexpr int32_t kStretch = 16384;  // samples; in and out stay in L2

using Kernel = void (*)(const float*, float*, int32_t, float);

void runKernel(benchmark::State& state, Kernel kernel, const std::vector<float>* input) {
    std::vector<float> output(kStretch);
    const float* in = input->data();
    float* out = output.data();
    bench::walkBlocks(state, kStretch, [&](int32_t at, int32_t block) {
        kernel(in + at, out + at, block, bench::kThreshold);
    });
}

// A body forced.
template <KernelBody kBody>
void forced(const float* signal, float* output, int32_t count, float threshold) {
    saturateSpanWith(kBody, signal, output, count, threshold);
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = {
        {"sine_drive_0.5", bench::sine(0.5, kStretch, false)},
        {"sine_drive_2", bench::sine(2.0, kStretch, false)},
        {"sine_drive_8", bench::sine(8.0, kStretch, false)},
        {"noise_drive_2", bench::noise(2.0, kStretch)},
    };
    struct Named {
        std::string name;
        Kernel kernel;
        bool available;
    };
    std::vector<Named> kernels = {
        {"literal", saturateSpanReference, true},
    };
#if VORLIX_KERNEL_X86
    kernels.push_back({"sse2", forced<KernelBody::Sse2>, true});
    kernels.push_back({"avx2", forced<KernelBody::Avx2>, kernelBodyAvailable(KernelBody::Avx2)});
    kernels.push_back({"floor_avx2", bench::conversionFloorAvx2, kernelBodyAvailable(KernelBody::Avx2)});
#endif
    for (const Input& input : inputs) {
        for (const Named& k : kernels) {
            if (!k.available) continue;
            benchmark::RegisterBenchmark((std::string(input.name) + "/" + k.name).c_str(), runKernel,
                                         k.kernel, &input.samples)
                ->Arg(4)->Arg(7)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)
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
