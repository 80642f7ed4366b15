// The Oversampler as its callers use it: preparing, factor 1's copy, the
// same bits from every body through the whole cascade and on every build
// (a checksum of a fixed signal, the same figure natively and in both
// Windows builds), reset, flushing, and what a NaN or an infinity spoils.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "halfband_bodies.h"
#include "oversampler.h"
#include "sample_bits.h"
#include "saturate_kernel.h"

namespace vorlix_oversampling::test {
namespace {

constexpr int kFactors[] = {2, 4, 8};
constexpr float kThreshold = 0.5f;

// Makes every Oversampler use `body` while in scope.
class BodyInUse {
public:
    explicit BodyInUse(HalfbandBody body) : used_(useHalfbandBody(body)) {}
    ~BodyInUse() { useHalfbandBody(shippedHalfbandBody()); }
    bool used() const { return used_; }

private:
    bool used_;
};

// A fixed signal: two sines past the clip point, a little noise, a stretch
// of silence, a decay through the subnormals, single special samples.
std::vector<float> fixedSignal() {
    std::vector<float> x(6000);
    uint32_t noise = 12345;
    for (size_t i = 0; i < x.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double n = static_cast<double>(i);
        const double dither = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.01;
        x[i] = static_cast<float>(1.1 * std::sin(0.0731 * n) + 0.4 * std::sin(1.234 * n) + dither);
    }
    for (size_t i = 3000; i < 3400; ++i) x[i] = 0.0f;
    for (size_t i = 3400; i < 3600; ++i) x[i] = std::ldexp(1.0f, -100 - static_cast<int>(i - 3400) / 4);
    x[1000] = -0.0f;
    x[1001] = std::numeric_limits<float>::denorm_min();
    x[4500] = std::numeric_limits<float>::max();
    return x;
}

// Block sizes a host might send, 1 to 2 * 256 + 3, repeating.
uint32_t blockAt(size_t index) {
    constexpr uint32_t sizes[] = {64, 1, 7, 256, 515, 33, 128, 3, 300, 1000 % 511};
    return sizes[index % (sizeof sizes / sizeof sizes[0])];
}

struct ChainRun {
    std::vector<float> high;
    std::vector<float> out;
};

// `x` through up, the module's curve (or nothing) and down at `factor`,
// block by block.
ChainRun runChain(int factor, const std::vector<float>& x, uint32_t maxFrames = 515, bool shaped = true) {
    Oversampler o;
    EXPECT_TRUE(o.prepare(factor, maxFrames));
    ChainRun run;
    run.high.resize(x.size() * static_cast<size_t>(factor));
    run.out.resize(x.size());
    size_t done = 0;
    for (size_t b = 0; done < x.size(); ++b) {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(blockAt(b), x.size() - done));
        float* high = run.high.data() + done * static_cast<size_t>(factor);
        o.up(x.data() + done, high, frames);
        std::vector<float> atHighRate(high, high + frames * static_cast<uint32_t>(factor));
        if (shaped) {
            vorlix::saturateSpanReference(atHighRate.data(), atHighRate.data(),
                                          static_cast<int32_t>(atHighRate.size()), kThreshold);
        }
        o.down(atHighRate.data(), run.out.data() + done, frames);
        done += frames;
    }
    return run;
}

TEST(Prepare, OffersFactorsOneTwoFourAndEightOnly) {
    Oversampler o;
    for (int factor : {1, 2, 4, 8}) {
        EXPECT_TRUE(o.prepare(factor, 64)) << factor;
        EXPECT_EQ(o.factor(), factor);
        EXPECT_EQ(o.maxFrames(), 64u);
        EXPECT_EQ(o.latency(), Oversampler::latencyOf(factor));
    }
    for (int factor : {0, -1, 3, 16, 5}) {
        EXPECT_FALSE(o.prepare(factor, 64)) << factor;
        EXPECT_EQ(o.factor(), 0);
        EXPECT_EQ(o.maxFrames(), 0u);
        EXPECT_EQ(o.latency(), 0u);
    }
    EXPECT_FALSE(o.prepare(4, 0));
    EXPECT_EQ(o.factor(), 0);
}

TEST(Prepare, LatencyIsWholeSamplesAndWithinTheBudgetAtFourTimes) {
    EXPECT_EQ(Oversampler::latencyOf(1), 0u);
    EXPECT_EQ(Oversampler::latencyOf(2), 35u);
    EXPECT_EQ(Oversampler::latencyOf(4), 40u);
    EXPECT_EQ(Oversampler::latencyOf(8), 42u);
    EXPECT_LE(Oversampler::latencyOf(4), 48u);
    EXPECT_EQ(Oversampler::latencyOf(3), 0u);
}

TEST(Prepare, UnpreparedOrOverlongCallsTouchNothing) {
    const float in[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float high[64];
    for (float& v : high) v = floatOf(0x7fa5a5a5u);
    Oversampler unprepared;
    unprepared.up(in, high, 4);
    unprepared.down(high, high + 32, 4);
    Oversampler prepared;
    ASSERT_TRUE(prepared.prepare(4, 2));
    prepared.up(in, high, 4);  // more than maxFrames
    prepared.down(high, high + 32, 4);
    for (float v : high) EXPECT_EQ(bitsOf(v), 0x7fa5a5a5u);
}

TEST(FactorOne, CopiesEveryBitBothWays) {
    const std::vector<float> x = fixedSignal();
    std::vector<float> special = {-0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-40f,
                                  std::numeric_limits<float>::infinity(), floatOf(0x7fc01234u), floatOf(0xffa00001u)};
    std::vector<float> in = x;
    in.insert(in.begin(), special.begin(), special.end());
    Oversampler o;
    ASSERT_TRUE(o.prepare(1, static_cast<uint32_t>(in.size())));
    EXPECT_EQ(o.latency(), 0u);
    std::vector<float> high(in.size()), out(in.size());
    o.up(in.data(), high.data(), static_cast<uint32_t>(in.size()));
    o.down(high.data(), out.data(), static_cast<uint32_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(bitsOf(high[i]), bitsOf(in[i])) << i;
        ASSERT_EQ(bitsOf(out[i]), bitsOf(in[i])) << i;
    }
}

// The checksums of fixedSignal() through each factor, up's samples and
// down's, as every build and every body gives them.
struct Golden {
    int factor;
    uint64_t high;
    uint64_t out;
};
constexpr Golden kGolden[] = {
    {2, 0x748f8c7e5c83f521ull, 0xeceb994cf0a42c32ull},
    {4, 0xed7c05fdaf653cc3ull, 0x32049caac634263full},
    {8, 0x1022872348fef629ull, 0x66523c282167903full},
};

TEST(SameBits, EveryBodyGivesTheGoldenChecksumsOfEachFactor) {
    const std::vector<float> x = fixedSignal();
    std::string checked;  // which bodies this machine ran, in the test's XML report
    for (HalfbandBody body : {HalfbandBody::Scalar, HalfbandBody::Sse2, HalfbandBody::Avx2}) {
        BodyInUse inUse(body);
        if (!inUse.used()) continue;
        checked += std::string(checked.empty() ? "" : " ") + halfbandBodyName(body);
        for (const Golden& golden : kGolden) {
            SCOPED_TRACE(::testing::Message() << halfbandBodyName(body) << ", factor " << golden.factor);
            const ChainRun run = runChain(golden.factor, x);
            Checksum high, out;
            high.add(run.high.data(), run.high.size());
            out.add(run.out.data(), run.out.size());
            EXPECT_EQ(high.value(), golden.high) << std::hex << "0x" << high.value();
            EXPECT_EQ(out.value(), golden.out) << std::hex << "0x" << out.value();
        }
    }
    RecordProperty("bodies", checked);
}

TEST(SameBits, BlockSizesDoNotChangeTheSamples) {
    const std::vector<float> x = fixedSignal();
    for (int factor : kFactors) {
        const ChainRun blocks = runChain(factor, x);
        // One long block after another, past the cascade's own pieces.
        Oversampler o;
        ASSERT_TRUE(o.prepare(factor, 3000));
        std::vector<float> high(x.size() * static_cast<size_t>(factor));
        for (size_t done = 0; done < x.size(); done += 3000) {
            o.up(x.data() + done, high.data() + done * static_cast<size_t>(factor), 3000);
        }
        for (size_t i = 0; i < high.size(); ++i) ASSERT_EQ(bitsOf(high[i]), bitsOf(blocks.high[i])) << i;
    }
}

TEST(Reset, ClearsEveryStageAsIfJustPrepared) {
    const std::vector<float> x = fixedSignal();
    const std::vector<float> head(x.begin(), x.begin() + 700);
    for (int factor : kFactors) {
        const ChainRun fresh = runChain(factor, head, 700);
        Oversampler o;
        ASSERT_TRUE(o.prepare(factor, 700));
        std::vector<float> high(700 * static_cast<size_t>(factor)), out(700);
        const std::vector<float> loud(700, 1.5f);
        o.up(loud.data(), high.data(), 700);
        o.down(high.data(), out.data(), 700);
        o.reset();
        o.up(head.data(), high.data(), 700);
        vorlix::saturateSpanReference(high.data(), high.data(), static_cast<int32_t>(high.size()), kThreshold);
        o.down(high.data(), out.data(), 700);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(bitsOf(out[i]), bitsOf(fresh.out[i])) << factor << ": " << i;
    }
}

TEST(Flushing, NoSubnormalLeavesEitherWay) {
    // A tiny sine decaying through the subnormal range, then subnormals.
    std::vector<float> x(2400, 0.0f);
    for (size_t i = 0; i < 2000; ++i) {
        x[i] = static_cast<float>(3.0e-38 * std::sin(0.3 * static_cast<double>(i)) *
                                  std::exp(-0.01 * static_cast<double>(i)));
    }
    for (size_t i = 2000; i < 2100; ++i) {
        x[i] = std::numeric_limits<float>::denorm_min() * static_cast<float>(i - 1999);
    }
    for (int factor : kFactors) {
        // At the high rate: a low sine of three times the smallest normal,
        // which the filters' sums cross below it at every zero crossing.
        std::vector<float> nearSmallest(x.size() * static_cast<size_t>(factor));
        for (size_t i = 0; i < nearSmallest.size(); ++i) {
            const double phase = 2.0 * 3.14159265358979 * static_cast<double>(i) / (100.0 * factor);
            nearSmallest[i] = static_cast<float>(3.0 * std::sin(phase)) * std::numeric_limits<float>::min();
        }
        Oversampler o;
        ASSERT_TRUE(o.prepare(factor, 2400));
        std::vector<float> high(x.size() * static_cast<size_t>(factor)), out(x.size());
        o.up(x.data(), high.data(), 2400);
        int subnormalHigh = 0;
        for (float v : high) subnormalHigh += isSubnormal(v) ? 1 : 0;
        o.down(nearSmallest.data(), out.data(), 2400);
        int subnormalOut = 0, nonzeroOut = 0;
        for (float v : out) {
            subnormalOut += isSubnormal(v) ? 1 : 0;
            nonzeroOut += v != 0.0f ? 1 : 0;
        }
        EXPECT_EQ(subnormalHigh, 0) << factor;
        EXPECT_EQ(subnormalOut, 0) << factor;
        EXPECT_GT(nonzeroOut, 0) << factor;  // the sums did reach the smallest normals
    }
}

TEST(Flushing, SubnormalInputLeavesOnlyPlusZeros) {
    std::vector<float> x(600);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * static_cast<float>(i + 1);
    }
    for (int factor : kFactors) {
        const ChainRun run = runChain(factor, x, 515, false);
        for (float v : run.high) ASSERT_EQ(bitsOf(v), 0u) << factor;
        for (float v : run.out) ASSERT_EQ(bitsOf(v), 0u) << factor;
    }
}

// A NaN or an infinity spoils the outputs within the filters' reach, after
// which the output is the signal's again.
TEST(NonFinite, SpoilsOnlyTheFiltersReach) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (int factor : kFactors) {
            std::vector<float> x(2000);
            for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
            x[500] = bad;
            const ChainRun run = runChain(factor, x, 515, false);
            const size_t reach = 500 + 2 * Oversampler::latencyOf(factor) + 1;
            for (size_t i = 0; i < 500; ++i) ASSERT_TRUE(std::isfinite(run.out[i])) << factor << ": " << i;
            EXPECT_FALSE(std::isfinite(run.out[500 + Oversampler::latencyOf(factor)])) << factor;
            for (size_t i = reach; i < x.size(); ++i) ASSERT_TRUE(std::isfinite(run.out[i])) << factor << ": " << i;
        }
    }
}

}  // namespace
}  // namespace vorlix_oversampling::test
