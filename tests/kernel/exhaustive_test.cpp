// Every one of the 2^32 float bit patterns, at each threshold of a table
// that reaches every branch of the definition (clip, parabola, NaN, the
// infinite inverse of +-0 and of the smallest subnormal, negative and
// infinite thresholds), through the shipped kernel and each body this
// machine runs, against the literal loop; and every threshold through the
// vector code's one-division inverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "kernel_bodies.h"

namespace vorlix::test {
namespace {

struct ThresholdCase {
    const char* name;
    float value;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

const ThresholdCase kThresholds[] = {
    {"half", 0.5f},
    {"one", 1.0f},
    {"three_point_seven", 3.7f},
    {"thousand", 1000.0f},
    {"huge_1e30", 1e30f},
    {"tiny_1e_30", 1e-30f},
    {"smallest_subnormal", std::numeric_limits<float>::denorm_min()},
    {"minus_half", -0.5f},
    {"minus_seven", -7.0f},
    {"plus_zero", 0.0f},
    {"minus_zero", -0.0f},
    {"plus_infinity", std::numeric_limits<float>::infinity()},
    {"not_a_number", std::numeric_limits<float>::quiet_NaN()},
};

// Each block of patterns is cut into calls of these sizes, so that every
// path of the kernels and every shape of a block's end (each remainder of
// four) see every pattern too; a body is not called below the fewest
// samples it takes.
constexpr uint32_t kBlock = 4096;
const std::vector<int32_t> kCallSizes = {4018, 37, 11, 8, 6, 5, 4, 3, 2, 1, 1};
const std::vector<int32_t> kQuadCallSizes = {4018, 37, 11, 8, 6, 5, 4, 7};

const std::vector<int32_t>& callSizesFor(const KernelUnderTest& kernel) {
    return kernel.fewest <= 1 ? kCallSizes : kQuadCallSizes;
}

// Written into the output before each kernel's call, so that a sample a
// kernel skips cannot pass with another kernel's value.
const float kUnwritten = floatOf(0x7fcbadeeu);
constexpr uint32_t kBlocksPerChunk = 16;
constexpr uint64_t kPatterns = uint64_t{1} << 32;
constexpr uint64_t kChunks = kPatterns / (kBlock * kBlocksPerChunk);

unsigned workerCount() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

struct Mismatches {
    std::atomic<uint64_t> count{0};
    // The lowest input noted so far, read without the lock so that a kernel
    // wrong everywhere does not serialise the workers on it.
    std::atomic<uint64_t> lowest{UINT64_MAX};
    std::mutex firstLock;
    bool haveFirst = false;
    uint32_t input = 0, expected = 0, actual = 0;

    void note(uint32_t in, float want, float got) {
        count.fetch_add(1, std::memory_order_relaxed);
        if (in >= lowest.load(std::memory_order_relaxed)) return;
        std::lock_guard<std::mutex> hold(firstLock);
        if (haveFirst && in >= input) return;
        lowest.store(in, std::memory_order_relaxed);
        haveFirst = true;
        input = in;
        expected = bitsOf(want);
        actual = bitsOf(got);
    }
};

void runCall(const KernelUnderTest& kernel, const float* in, float* out, float threshold) {
    std::fill(out, out + kBlock, kUnwritten);
    int32_t at = 0;
    for (int32_t size : callSizesFor(kernel)) {
        kernel.run(in + at, out + at, size, threshold);
        at += size;
    }
}

class EveryInput : public ::testing::TestWithParam<ThresholdCase> {
public:
    static void SetUpTestSuite() {
        std::string names;
        for (const KernelUnderTest& k : kernelsUnderTest()) names += " " + k.name;
        std::printf("kernels under test:%s; %u workers\n", names.c_str(), workerCount());
    }
};

TEST_P(EveryInput, EachKernelGivesTheLiteralLoopsBits) {
    const float threshold = GetParam().value;
    const std::vector<KernelUnderTest> kernels = kernelsUnderTest();
    std::vector<Mismatches> mismatches(kernels.size());
    std::atomic<uint64_t> nextChunk{0};

    auto work = [&] {
        std::vector<float> input(kBlock), expected(kBlock), actual(kBlock);
        for (uint64_t chunk = nextChunk++; chunk < kChunks; chunk = nextChunk++) {
            for (uint32_t b = 0; b < kBlocksPerChunk; ++b) {
                const uint32_t first = static_cast<uint32_t>((chunk * kBlocksPerChunk + b) * kBlock);
                for (uint32_t i = 0; i < kBlock; ++i) input[i] = floatOf(first + i);
                saturateSpanReference(input.data(), expected.data(), static_cast<int32_t>(kBlock),
                                      threshold);
                for (size_t k = 0; k < kernels.size(); ++k) {
                    runCall(kernels[k], input.data(), actual.data(), threshold);
                    // Equal bits are the rule; a NaN with another payload
                    // still passes, sample by sample.
                    if (std::memcmp(expected.data(), actual.data(), kBlock * sizeof(float)) == 0) {
                        continue;
                    }
                    for (uint32_t i = 0; i < kBlock; ++i) {
                        if (!sameWrittenSample(expected[i], actual[i], kUnwritten)) {
                            mismatches[k].note(first + i, expected[i], actual[i]);
                        }
                    }
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = workerCount(); t > 0; --t) workers.emplace_back(work);
    for (std::thread& w : workers) w.join();

    for (size_t k = 0; k < kernels.size(); ++k) {
        const Mismatches& m = mismatches[k];
        std::ostringstream first;
        first << std::hex << "first at input 0x" << m.input << ": expected 0x" << m.expected
              << ", got 0x" << m.actual;
        EXPECT_EQ(m.count.load(), 0u) << kernels[k].name << ", " << first.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, EveryInput, ::testing::ValuesIn(kThresholds),
                         [](const ::testing::TestParamInfo<ThresholdCase>& param) {
                             return std::string(param.param.name);
                         });

#if VORLIX_KERNEL_X86
// The vector code takes the inverse from one float division, 0.25f / T,
// where the definition divides in double and rounds; every threshold must
// give the same inverse, and the same verdict on whether it is infinite.
TEST(EveryThreshold, TheVectorInverseIsTheDefinitionsInverse) {
    constexpr uint64_t kSlices = 4096;
    constexpr uint64_t kPerSlice = kPatterns / kSlices;
    Mismatches mismatches;
    std::atomic<uint64_t> nextSlice{0};
    auto work = [&] {
        for (uint64_t slice = nextSlice++; slice < kSlices; slice = nextSlice++) {
            for (uint64_t i = slice * kPerSlice; i < (slice + 1) * kPerSlice; ++i) {
                const float threshold = floatOf(static_cast<uint32_t>(i));
                const float expected = saturateConstants(threshold).inverse;
                const Constants<LanesSse2> k = constantsOf<LanesSse2>(threshold);
                const float actual = static_cast<float>(_mm_cvtsd_f64(k.doubles.inverse));
                if (!sameSample(expected, actual) || k.infiniteInverse != std::isinf(expected)) {
                    mismatches.note(static_cast<uint32_t>(i), expected, actual);
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = workerCount(); t > 0; --t) workers.emplace_back(work);
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(mismatches.count.load(), 0u)
        << std::hex << "first at threshold 0x" << mismatches.input << ": expected 0x" << mismatches.expected
        << ", got 0x" << mismatches.actual;
}
#endif

}  // namespace
}  // namespace vorlix::test
