// The definition's own loop, one sample at a time: built without
// auto-vectorization (CMakeLists.txt), the yardstick the vector bodies are
// checked against, and the body of builds for processors other than x86.
#include "halfband_bodies.h"
#include "halfband_definition.h"

namespace vorlix_oversampling {

namespace {

template <class Stage>
void upRun(const float* line, float* high, uint32_t frames) {
    const float* mid = line + Stage::K;
    for (uint32_t i = 0; i < frames; ++i) {
        high[2 * i] = interpolatedSample<Stage>(mid + i);
        high[2 * i + 1] = mid[i];
    }
}

template <class Stage>
void downRun(const float* side, const float* centre, float* out, uint32_t frames) {
    const float* mid = side + Stage::K;
    for (uint32_t i = 0; i < frames; ++i) out[i] = decimatedSample<Stage>(mid + i, centre[i]);
}

void take(float* line, const float* from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) line[i] = flushed(from[i]);
}

void split(float* first, float* second, const float* from, uint32_t pairs) {
    for (uint32_t i = 0; i < pairs; ++i) {
        first[i] = flushed(from[2 * i]);
        second[i] = flushed(from[2 * i + 1]);
    }
}

constexpr HalfbandRuns kScalarRuns = {
    {upRun<Stage1>, upRun<Stage2>, upRun<Stage3>},
    {downRun<Stage1>, downRun<Stage2>, downRun<Stage3>},
    take,
    split,
};

}  // namespace

const HalfbandRuns* halfbandRunsScalar() { return &kScalarRuns; }

}  // namespace vorlix_oversampling
