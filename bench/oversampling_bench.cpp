// The oversampler per base-rate sample: up() and down() with nothing
// between, at each factor, and up(), the module's kernel and down() at 4x
// (what the effect's budget is judged by), with each body forced in turn,
// over blocks of 64 to 4096 frames taken in turn from a longer stretch of
// signal. Mono: one Oversampler.
//
// Names: <chain>/<body>/<block>. bench/kernel_table.py turns the JSON output
// into a table with each body's ratio to the scalar one.
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "halfband_bodies.h"
#include "oversampler.h"
#include "saturate_kernel.h"

namespace {

using vorlix_oversampling::HalfbandBody;
using vorlix_oversampling::Oversampler;

constexpr int32_t kStretch = 16384;  // base-rate samples
constexpr float kThreshold = 0.5f;

struct Chain {
    std::string name;
    int factor;
    bool module;  // the kernel between up and down
};

void runChain(benchmark::State& state, Chain chain, HalfbandBody body, const std::vector<float>* input) {
    if (!vorlix_oversampling::useHalfbandBody(body)) {
        state.SkipWithError("body not available");
        return;
    }
    const uint32_t block = static_cast<uint32_t>(state.range(0));
    Oversampler o;
    if (!o.prepare(chain.factor, block)) {
        state.SkipWithError("prepare failed");
        return;
    }
    std::vector<float> high(static_cast<size_t>(block) * static_cast<size_t>(chain.factor));
    std::vector<float> output(kStretch);
    const int32_t highCount = static_cast<int32_t>(high.size());
    bench::walkBlocks(state, kStretch, [&](int32_t at, int32_t) {
        o.up(input->data() + at, high.data(), block);
        if (chain.module) vorlix::saturateSpanWith(vorlix::shippedKernelBody(), high.data(), high.data(), highCount, kThreshold);
        o.down(high.data(), output.data() + at, block);
    });
    vorlix_oversampling::useHalfbandBody(vorlix_oversampling::shippedHalfbandBody());
}

}  // namespace

int main(int argc, char** argv) {
    // A sine wandering between 220 and 880 Hz at drive 1 (44.1 kHz): the
    // filters' cost does not depend on the signal, the module's a little.
    static const std::vector<float> input = bench::sine(1.0, kStretch, true);
    const std::vector<Chain> chains = {
        {"up_down_2x", 2, false},
        {"up_down_4x", 4, false},
        {"up_down_8x", 8, false},
        {"up_module_down_4x", 4, true},
    };
    for (const Chain& chain : chains) {
        for (HalfbandBody body : {HalfbandBody::Scalar, HalfbandBody::Sse2, HalfbandBody::Avx2}) {
            if (!vorlix_oversampling::halfbandBodyAvailable(body)) continue;
            benchmark::RegisterBenchmark((chain.name + "/" + vorlix_oversampling::halfbandBodyName(body)).c_str(),
                                         runChain, chain, body, &input)
                ->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
