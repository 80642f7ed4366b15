// Every body of every stage against the definition, bit for bit: random and
// special inputs (zeros of both signs, subnormals, the largest floats,
// infinities, NaN), every block length up to a few steps of the widest
// body, the lines and outputs at every offset from a 32-byte boundary, and
// nothing written outside the block's outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "halfband_bodies.h"
#include "halfband_definition.h"
#include "sample_bits.h"

namespace vorlix_oversampling::test {
namespace {

// Checks the scalar, SSE2 and AVX2 runs against plain loops over the definition's per-sample
// functions. Each test feeds the same generated input to the definition and to a body, into two
// buffers filled with the sentinel beforehand, and compare() then counts wrong samples inside the
// block and touched ones outside it. The loops cover each body this machine offers, each block
// length from 0 to 73 and eight offsets, and the up and down tests also each stage. The whole set
// runs once per InputClass, which sets how often a special value turns up.
constexpr uint32_t kMaxFrames = 2 * 4 * 8 + 9;  // two steps of four AVX2 vectors, and every remainder
// Eight floats fill 32 bytes, so offsets 0 to 7 put the first sample at each possible place
// relative to a 32-byte boundary, wherever the vector itself begins.
constexpr uint32_t kMaxOffset = 7;
constexpr uint32_t kSentinel = 0x7fa5a5a5u;  // a NaN no body produces from these inputs

struct BodyUnderTest {
    const char* name;
    const HalfbandRuns* runs;
};

// Bodies that are not available here are left out, since running their instructions could crash
// the test; the others are still checked.
std::vector<BodyUnderTest> bodiesUnderTest() {
    std::vector<BodyUnderTest> bodies;
    for (HalfbandBody body : {HalfbandBody::Scalar, HalfbandBody::Sse2, HalfbandBody::Avx2}) {
        if (halfbandBodyAvailable(body)) bodies.push_back({halfbandBodyName(body), halfbandRunsOf(body)});
    }
    return bodies;
}

// Random samples of a signal's range, with one in `specialEvery` special.
std::vector<float> inputs(size_t count, uint32_t seed, uint32_t specialEvery) {
    const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-39f,
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                             1.0f, -1.0f};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-2.0f, 2.0f);
    // Both ends of this distribution are included, hence the minus one: twelve specials give
    // indices 0 to 11.
    std::uniform_int_distribution<size_t> which(0, sizeof special / sizeof special[0] - 1);
    std::vector<float> v(count);
    for (size_t i = 0; i < count; ++i) {
        // Testing for 0 first avoids a modulo by zero. With 4 about one sample in four is special,
        // and with 1 the remainder is always 0, so all are. The fixed seed makes a failure repeat
        // at the same length and offset.
        v[i] = specialEvery != 0 && random() % specialEvery == 0 ? special[which(random)] : sample(random);
    }
    return v;
}

// Each frame gives two samples at the high rate: the interpolated one at the even index, then the
// line's own sample, unchanged, at the odd one. Frame 3, for example, fills high[6] and high[7].
template <class Stage>
void definitionUp(const float* line, float* high, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
        high[2 * i] = interpolatedSample<Stage>(line + Stage::K + i);
        high[2 * i + 1] = line[Stage::K + i];
    }
}

// One output per frame. The side line is read from Stage::K + i but the centre from i, so the
// caller passes the two pointers with different starting points.
template <class Stage>
void definitionDown(const float* side, const float* centre, float* out, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) out[i] = decimatedSample<Stage>(side + Stage::K + i, centre[i]);
}

// Same order and signatures as the up and down tables of HalfbandRuns, so one index s picks the
// definition and the body's run for the same stage.
constexpr UpRun kDefinitionUp[kStages] = {definitionUp<Stage1>, definitionUp<Stage2>, definitionUp<Stage3>};
constexpr DownRun kDefinitionDown[kStages] = {definitionDown<Stage1>, definitionDown<Stage2>,
                                              definitionDown<Stage3>};

// The same bits, any NaN matching any NaN (halfband_definition.h).
bool sameSample(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

// Counts the samples of `got` that differ from `expected` inside
// [offset, offset + count), and those written outside it.
struct Comparison {
    int wrong = 0;
    int stray = 0;
};

// Outside the block the bits are held against the sentinel, not against `expected`; a float
// comparison would not do, because a NaN equals nothing, itself included.
Comparison compare(const std::vector<float>& got, const std::vector<float>& expected, size_t offset, size_t count) {
    Comparison c;
    for (size_t i = 0; i < got.size(); ++i) {
        // With a count of 0 nothing is inside, so an empty block passes only if the whole buffer
        // still holds the sentinel.
        const bool inside = i >= offset && i < offset + count;
        if (inside && !sameSample(got[i], expected[i])) ++c.wrong;
        if (!inside && bitsOf(got[i]) != kSentinel) ++c.stray;
    }
    return c;
}

struct InputClass {
    const char* name;
    uint32_t specialEvery;  // 0: none
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the parameter as raw bytes.
void PrintTo(const InputClass& c, std::ostream* os) { *os << c.name; }

class Bodies : public ::testing::TestWithParam<InputClass> {};

TEST_P(Bodies, UpRunsGiveTheDefinitionsBits) {
    // Room for the largest offset, the longest history of the stages and the longest block
    // together, so reads at the last offset still end within the vector.
    const size_t lineLength = kMaxOffset + kLongestHistory + kMaxFrames;
    for (const BodyUnderTest& body : bodiesUnderTest()) {
        for (int s = 0; s < kStages; ++s) {
            SCOPED_TRACE(::testing::Message() << body.name << ", stage " << s + 1);
            for (uint32_t frames = 0; frames <= kMaxFrames; ++frames) {
                for (uint32_t offset = 0; offset <= kMaxOffset; ++offset) {
                    // Offsets stay below 131, so each pair of length and offset has a seed of its
                    // own: 2 frames at offset 3 give 265. Bodies and stages share the input of a
                    // pair.
                    const std::vector<float> line = inputs(lineLength, frames * 131 + offset, GetParam().specialEvery);
                    // Two outputs per frame and eight spare samples make 161. In the extreme case,
                    // 73 frames at offset 7, the block covers 7 to 152, and 153 to 160 remain to
                    // catch a full 32-byte vector written past the end.
                    std::vector<float> expected(kMaxOffset + 2 * kMaxFrames + 8, floatOf(kSentinel));
                    std::vector<float> got = expected;
                    kDefinitionUp[s](line.data() + offset, expected.data() + offset, frames);
                    body.runs->up[s](line.data() + offset, got.data() + offset, frames);
                    const Comparison c = compare(got, expected, offset, 2 * frames);
                    ASSERT_EQ(c.wrong, 0) << frames << " frames at offset " << offset;
                    ASSERT_EQ(c.stray, 0) << frames << " frames at offset " << offset;
                }
            }
        }
    }
}

TEST_P(Bodies, DownRunsGiveTheDefinitionsBits) {
    const size_t lineLength = kMaxOffset + kLongestHistory + kMaxFrames;
    for (const BodyUnderTest& body : bodiesUnderTest()) {
        for (int s = 0; s < kStages; ++s) {
            SCOPED_TRACE(::testing::Message() << body.name << ", stage " << s + 1);
            for (uint32_t frames = 0; frames <= kMaxFrames; ++frames) {
                for (uint32_t offset = 0; offset <= kMaxOffset; ++offset) {
                    const uint32_t seed = frames * 131 + offset;
                    const std::vector<float> side = inputs(lineLength, seed, GetParam().specialEvery);
                    // Another seed than the side line's, so that a body reading one line in place
                    // of the other gives different samples.
                    const std::vector<float> centre = inputs(lineLength, seed + 7, GetParam().specialEvery);
                    // One output per frame here, so 7 + 73 + 8 = 88 samples, again with eight
                    // spare ones behind the longest block.
                    std::vector<float> expected(kMaxOffset + kMaxFrames + 8, floatOf(kSentinel));
                    std::vector<float> got = expected;
                    // The centre at another offset than the side line, as the
                    // cascade has it.
                    const float* centreAt = centre.data() + (kMaxOffset - offset);
                    kDefinitionDown[s](side.data() + offset, centreAt, expected.data() + offset, frames);
                    body.runs->down[s](side.data() + offset, centreAt, got.data() + offset, frames);
                    const Comparison c = compare(got, expected, offset, frames);
                    ASSERT_EQ(c.wrong, 0) << frames << " frames at offset " << offset;
                    ASSERT_EQ(c.stray, 0) << frames << " frames at offset " << offset;
                }
            }
        }
    }
}

TEST_P(Bodies, TakeAndSplitFlushEverySampleIntoTheLines) {
    for (const BodyUnderTest& body : bodiesUnderTest()) {
        SCOPED_TRACE(body.name);
        for (uint32_t count = 0; count <= kMaxFrames; ++count) {
            for (uint32_t offset = 0; offset <= kMaxOffset; ++offset) {
                // Sized for the longest take at the largest offset, which ends at sample 80; split
                // reads from the start and needs at most 72.
                const std::vector<float> from = inputs(kMaxOffset + 2 * kMaxFrames, count * 17 + offset, GetParam().specialEvery);
                std::vector<float> expected(kMaxOffset + kMaxFrames + 8, floatOf(kSentinel));
                std::vector<float> line = expected;
                for (uint32_t i = 0; i < count; ++i) expected[offset + i] = flushed(from[offset + i]);
                body.runs->take(line.data() + offset, from.data() + offset, count);
                Comparison c = compare(line, expected, offset, count);
                ASSERT_EQ(c.wrong, 0) << "take " << count << " at offset " << offset;
                ASSERT_EQ(c.stray, 0) << "take " << count << " at offset " << offset;

                std::vector<float> expectedFirst(expected.size(), floatOf(kSentinel)), expectedSecond = expectedFirst;
                std::vector<float> first = expectedFirst, second = expectedFirst;
                // An odd count leaves its last sample out: 73 gives 36 pairs. Each number of pairs
                // up to 35 thus comes up twice, with different input.
                const uint32_t pairs = count / 2;
                // Even samples go to the first line and odd ones to the second: a, b, c, d become
                // a, c and b, d, each flushed on the way.
                for (uint32_t i = 0; i < pairs; ++i) {
                    expectedFirst[offset + i] = flushed(from[2 * i]);
                    expectedSecond[offset + i] = flushed(from[2 * i + 1]);
                }
                body.runs->split(first.data() + offset, second.data() + offset, from.data(), pairs);
                // Both destinations are checked, since a body could fill one correctly and overrun
                // or swap the other.
                for (const auto& [got, want] : {std::pair{&first, &expectedFirst}, std::pair{&second, &expectedSecond}}) {
                    c = compare(*got, *want, offset, pairs);
                    ASSERT_EQ(c.wrong, 0) << "split " << pairs << " at offset " << offset;
                    ASSERT_EQ(c.stray, 0) << "split " << pairs << " at offset " << offset;
                }
            }
        }
    }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, Bodies,
                         ::testing::Values(InputClass{"signal", 0}, InputClass{"oneInFourSpecial", 4},
                                           InputClass{"allSpecial", 1}),
                         [](const ::testing::TestParamInfo<InputClass>& param) { return param.param.name; });

// The definition's special cases, as the bodies were just shown to share
// them: flushing, and a NaN kept through the sums.
TEST(Definition, FlushesSubnormalsAndZerosToPlusZeroAndKeepsTheRest) {
    // The zeros are compared as bits because -0.0f == 0.0f holds, and a kept minus sign would go
    // unnoticed. The smallest normal float marks the limit: it must come through, while anything
    // smaller becomes plus zero.
    EXPECT_EQ(bitsOf(flushed(std::numeric_limits<float>::denorm_min())), 0u);
    EXPECT_EQ(bitsOf(flushed(-1.0e-39f)), 0u);
    EXPECT_EQ(bitsOf(flushed(-0.0f)), 0u);
    EXPECT_EQ(flushed(std::numeric_limits<float>::min()), std::numeric_limits<float>::min());
    EXPECT_EQ(flushed(-std::numeric_limits<float>::infinity()), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(flushed(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace vorlix_oversampling::test
