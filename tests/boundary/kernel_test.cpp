// The saturation kernel through record.process: worked values and edge
// values bit for bit, at a nonzero offset with sentinels around the block.
#include <cfenv>

#include "boundary_support.h"

namespace boundary {
namespace {

constexpr size_t kFrames = 64;
constexpr int32_t kOffset = 5;

struct Sample { float x, y; };

class Kernel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.create());
        host.connectAudioPins(kFrames);
        host.open();
    }

    // Runs one block of `cases` at kOffset with threshold `t`, and checks
    // every output bit, the sentinels around the block and the untouched
    // inputs.
    void expectBlock(float t, const std::vector<Sample>& cases) {
        float* signal = host.buffer(kSignal);
        float* thresh = host.buffer(kThresh);
        float* output = host.buffer(kOutput);
        for (size_t k = 0; k < kFrames; ++k) {
            signal[k] = 0.125f;
            thresh[k] = 1000.0f;  // only the block's first sample may count
            output[k] = kSentinel;
        }
        thresh[kOffset] = t;
        for (size_t k = 0; k < cases.size(); ++k) signal[kOffset + k] = cases[k].x;
        const std::vector<float> signalBefore(signal, signal + kFrames);

        host.process(kOffset, static_cast<int32_t>(cases.size()));

        for (size_t k = 0; k < cases.size(); ++k) {
            const float y = output[kOffset + k];
            EXPECT_TRUE(sameWrittenSample(cases[k].y, y, kSentinel))
                << "T=" << t << " x=" << cases[k].x << " (0x" << std::hex << bitsOf(cases[k].x)
                << "): got " << y << " (0x" << bitsOf(y) << "), want " << cases[k].y << " (0x"
                << bitsOf(cases[k].y) << ")";
        }
        for (size_t k = 0; k < kFrames; ++k) {
            const bool inside = k >= kOffset && k < kOffset + cases.size();
            if (!inside) {
                EXPECT_EQ(bitsOf(output[k]), bitsOf(kSentinel)) << "written outside, at " << k;
            }
            EXPECT_EQ(bitsOf(signal[k]), bitsOf(signalBefore[k])) << "Signal changed at " << k;
        }
        EXPECT_EQ(bitsOf(thresh[kOffset]), bitsOf(t));
    }

    HostInstance host{vorlixLibrary()};
};

TEST_F(Kernel, WorkedValuesAtHalf) {
    expectBlock(0.5f, {{0.0f, 0.0f},
                       {0.2f, 0.180000007f},  // single precision would give 0.179999992
                       {0.25f, 0.21875f},
                       {0.5f, 0.375f},
                       {1.0f, 0.5f},
                       {1.5f, 0.5f},
                       {-0.5f, -0.375f},
                       {-3.0f, -0.5f},
                       {-0.0f, -0.0f},
                       {kInf, 0.5f},
                       {-kInf, -0.5f},
                       {kNaN, kNaN}});
}

TEST_F(Kernel, InputAtExactlyTheLimitTakesTheParabola) {
    expectBlock(0.25f, {{0.5f, 0.25f}, {-0.5f, -0.25f}, {0.50000006f, 0.25f}});
}

TEST_F(Kernel, NegativeThresholdClipsEveryNumber) {
    expectBlock(-0.5f, {{0.3f, -0.5f}, {-0.3f, 0.5f}, {0.0f, -0.5f}, {-0.0f, 0.5f}, {kNaN, kNaN}});
}

TEST_F(Kernel, ZeroThresholdKeepsTheInputsSignAndNeverMakesNaNFromSilence) {
    expectBlock(0.0f, {{0.3f, 0.0f}, {-0.3f, -0.0f}, {0.0f, 0.0f}, {-0.0f, -0.0f}, {kNaN, kNaN}});
    expectBlock(-0.0f, {{0.3f, -0.0f}, {-0.3f, 0.0f}, {0.0f, -0.0f}, {-0.0f, 0.0f}, {kNaN, kNaN}});
}

TEST_F(Kernel, TinyThresholdWhoseInverseOverflowsGivesSilenceForSilence) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    expectBlock(tiny, {{0.0f, 0.0f}, {-0.0f, -0.0f}, {1.0f, tiny}, {-1.0f, -tiny}});
}

TEST_F(Kernel, NaNThresholdGivesNaNForEveryInput) {
    expectBlock(kNaN, {{0.0f, kNaN}, {0.5f, kNaN}, {-3.0f, kNaN}, {kInf, kNaN}});
}

TEST_F(Kernel, CountZeroOrNegativeReadsAndWritesNothing) {
    // With no buffers at all, any read or write would fault.
    for (size_t pin = 0; pin < 3; ++pin) host.rebind(pin, nullptr);
    host.process(kOffset, 0);
    host.process(kOffset, -7);
    host.process(0, std::numeric_limits<int32_t>::min());
    SUCCEED();
}

TEST_F(Kernel, AThresholdChangeInsideABlockCountsFromTheNextCall) {
    float* signal = host.buffer(kSignal);
    float* thresh = host.buffer(kThresh);
    float* output = host.buffer(kOutput);
    for (size_t k = 0; k < 8; ++k) signal[k] = 1.5f;
    thresh[0] = 0.5f;
    thresh[1] = 2.0f;
    host.process(0, 4);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(output[k], 0.5f);
    thresh[4] = 2.0f;
    host.process(4, 4);
    for (size_t k = 4; k < 8; ++k) EXPECT_EQ(output[k], 1.21875f);  // 1.5 - 1.5*1.5/8
}

// Sample by sample, as a host at a block size of 1 calls: every call follows
// its own threshold, with +0 and -0 told apart, NaN included, and the first
// call at -0 not taken for the +0 an instance starts from.
TEST_F(Kernel, OneSampleCallsFollowEveryThresholdChange) {
    const struct {
        float t;
        Sample sample;
    } calls[] = {
        {-0.0f, {0.0f, -0.0f}}, {0.0f, {0.0f, 0.0f}},     {-0.0f, {0.0f, -0.0f}},
        {0.0f, {-1.0f, -0.0f}}, {0.5f, {0.25f, 0.21875f}}, {2.0f, {1.5f, 1.21875f}},
        {2.0f, {-1.5f, -1.21875f}}, {0.5f, {1.5f, 0.5f}}, {kNaN, {0.25f, kNaN}},
        {0.5f, {0.5f, 0.375f}},
    };
    for (const auto& call : calls) expectBlock(call.t, {call.sample});
}

TEST_F(Kernel, InPlaceGivesTheSameSamplesAsSeparateBuffers) {
    std::vector<float> shared(kFrames);
    for (size_t k = 0; k < kFrames; ++k) {
        host.buffer(kSignal)[k] = shared[k] = -3.0f + 0.1f * static_cast<float>(k);
        host.buffer(kThresh)[k] = 0.7f;
    }
    host.process(3, 50);
    host.rebind(kSignal, shared.data());
    host.rebind(kOutput, shared.data());
    host.process(3, 50);
    for (size_t k = 0; k < kFrames; ++k) {
        const float want = (k >= 3 && k < 53) ? host.buffer(kOutput)[k] : host.buffer(kSignal)[k];
        EXPECT_EQ(bitsOf(shared[k]), bitsOf(want)) << k;
    }
}

TEST_F(Kernel, OutputOverlappingThreshKeepsTheThresholdReadAtTheStart) {
    float* signal = host.buffer(kSignal);
    float* thresh = host.buffer(kThresh);
    host.rebind(kOutput, thresh);
    signal[0] = 0.2f;  // its output overwrites the threshold sample
    signal[1] = 3.0f;
    signal[2] = -3.0f;
    thresh[0] = 0.5f;
    host.process(0, 3);
    EXPECT_EQ(thresh[0], 0.180000007f);
    EXPECT_EQ(thresh[1], 0.5f);
    EXPECT_EQ(thresh[2], -0.5f);
}

// A host may run with floating-point exceptions unmasked. Ordinary samples
// then must not divide by zero, make a NaN or overflow anywhere, the unused
// lanes of a short block included; only rounding is expected.
TEST_F(Kernel, OrdinarySamplesRaiseNoFloatingPointExceptionButInexact) {
    const float samples[] = {0.3f, -0.9f, 1.7f, 0.0f, -2.5f, 0.05f, -0.0f, 0.99f};
    float* signal = host.buffer(kSignal);
    float* thresh = host.buffer(kThresh);
    for (size_t k = 0; k < kFrames; ++k) {
        signal[k] = samples[k % (sizeof samples / sizeof samples[0])];
        thresh[k] = 0.5f;
    }
    for (int32_t count = 1; count <= 40; ++count) {
        std::feclearexcept(FE_ALL_EXCEPT);
        host.process(kOffset, count);
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << "count " << count;
    }
}

}  // namespace
}  // namespace boundary
