// vorlix-host curve: the transfer curve as the loaded library computes it,
// input against output, as CSV.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "options.h"
#include "library_path.h"
#include "saturator_instance.h"

namespace vorlix_tool {

int runCurve(const Options& options) {
    if (!options.positional().empty()) throw UsageError("curve takes no arguments");
    if (!options.has("thresh")) throw UsageError("curve needs --thresh V");
    const float threshold = options.singleFloat("thresh", 0.0f);
    const int64_t points = options.integer("points", 201, 2, 1 << 24);
    // By default the curve runs past the clip point 2T on both sides, as far
    // as floats go.
    const double fallbackRange = threshold != 0.0f ? std::min(3.0 * std::fabs(threshold), double{FLT_MAX}) : 1.0;
    const double range = options.singleFloat("range", static_cast<float>(fallbackRange));
    if (!(range > 0.0)) throw UsageError("--range must be a positive number");

    vorlix_host::ModuleLibrary library;
    loadLibrary(options, library);
    const auto count = static_cast<int32_t>(points);
    std::vector<float> input(static_cast<size_t>(count));
    std::vector<float> output(input.size());
    for (int32_t k = 0; k < count; ++k)
        input[static_cast<size_t>(k)] = static_cast<float>(-range + 2.0 * range * k / (count - 1));

    SaturatorInstance instance(library, 44100.0f, count, count);
    instance.signalState(vorlix_host::wire::STATE_STREAMING);
    instance.process(input.data(), threshold, output.data(), static_cast<uint32_t>(count));
    instance.close();

    std::printf("input,output\n");
    for (size_t k = 0; k < input.size(); ++k) std::printf("%.9g,%.9g\n", input[k], output[k]);
    return 0;
}

}  // namespace vorlix_tool
