// The bodies that run the halfband stages over a block, and which of them
// the Oversampler uses.
//
// A stage's delay line holds its input: the stage's kHistory samples before
// the block, then the block's own. An up run takes `frames` inputs from its
// line and writes 2 * frames samples: for the block's input i, with
// mid = line + K + i (halfband_definition.h), interpolatedSample(mid) and
// then mid[0], the input K-1 samples earlier. A down run writes `frames`
// outputs: output i from the side phase's line (mid = side + K + i) and
// centre[i].
#pragma once

#include <cstdint>

#include "halfband_taps.h"

// The vector bodies need SSE2 in the baseline: always so on x86-64, and on
// 32-bit x86 where the build asks for it (the Windows target does).
#if (defined(__i386__) || defined(__x86_64__)) && defined(__SSE2__)
#define VORLIX_OVERSAMPLING_X86 1
#else
#define VORLIX_OVERSAMPLING_X86 0
#endif

namespace vorlix_oversampling {

using UpRun = void (*)(const float* line, float* high, uint32_t frames);
using DownRun = void (*)(const float* side, const float* centre, float* out, uint32_t frames);
// Into a delay line, each sample flushed (halfband_definition.h): `count`
// samples, or `pairs` pairs split into their first and second samples.
using TakeRun = void (*)(float* line, const float* from, uint32_t count);
using SplitRun = void (*)(float* first, float* second, const float* from, uint32_t pairs);

// One body's runs for each stage, stage 1 first, and its copies into the
// stages' lines.
struct HalfbandRuns {
    UpRun up[kStages];
    DownRun down[kStages];
    TakeRun take;
    SplitRun split;
};

// Scalar, the definition's loop, is the body of builds for other processors
// and the yardstick of the others; Sse2 is there on every x86 build, Avx2
// where the processor has AVX2 and the operating system saves the YMM
// registers.
enum class HalfbandBody { Scalar, Sse2, Avx2 };

const char* halfbandBodyName(HalfbandBody body);
bool halfbandBodyAvailable(HalfbandBody body);

// The best body of this machine: the one every Oversampler uses, chosen once
// when the library is loaded.
HalfbandBody shippedHalfbandBody();

// The runs of `body`, or null where it is not available.
const HalfbandRuns* halfbandRunsOf(HalfbandBody body);

// The runs every Oversampler uses: the shipped body's, unless a test or a
// benchmark chose another. No call takes a lock or asks the processor.
const HalfbandRuns& chosenHalfbandRuns();

// For tests and benchmarks: every Oversampler uses `body` from now on (the
// shipped body again when called with it). False, changing nothing, where
// that body is not available.
bool useHalfbandBody(HalfbandBody body);

// Each body's table (halfband_scalar.cpp, halfband_sse2.cpp,
// halfband_avx2.cpp).
const HalfbandRuns* halfbandRunsScalar();
#if VORLIX_OVERSAMPLING_X86
const HalfbandRuns* halfbandRunsSse2();
const HalfbandRuns* halfbandRunsAvx2();
#endif

}  // namespace vorlix_oversampling
