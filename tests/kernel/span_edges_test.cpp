// Block edges: every offset 0-31 from a 32-byte boundary and every count
// 0-67, in place and into a separate buffer. The samples must be the literal
// loop's, and nothing outside offset..offset+count may be written. Bodies
// are called from the fewest samples they take.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "kernel_bodies.h"

namespace vorlix::test {
namespace {

constexpr int32_t kMaxOffset = 31;
constexpr int32_t kMaxCount = 67;
constexpr int32_t kSize = kMaxOffset + kMaxCount + 8;
constexpr uint32_t kSentinel = 0x7fa5a5a5u;  // a NaN no kernel produces

// Inputs on both sides of the clip point and the special values.
float inputAt(int32_t i) {
    const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::denorm_min(), 1.0f, -1.0f};
    if (i % 5 == 0) return special[(i / 5) % 8];
    return static_cast<float>((i * 37) % 41 - 20) * 0.0731f;
}

struct Buffers {
    alignas(32) float signal[kSize];
    alignas(32) float output[kSize];
    alignas(32) float expected[kSize];
};

class SpanEdges : public ::testing::TestWithParam<float> {};

TEST_P(SpanEdges, EveryOffsetAndCountInPlaceAndApart) {
    const float threshold = GetParam();
    for (const KernelUnderTest& kernel : kernelsUnderTest()) {
        SCOPED_TRACE(kernel.name);
        Buffers b;
        for (int32_t offset = 0; offset <= kMaxOffset; ++offset) {
            for (int32_t count = 0; count <= kMaxCount; ++count) {
                if (count != 0 && count < kernel.fewest) continue;
                SCOPED_TRACE(::testing::Message() << "offset " << offset << ", count " << count);
                for (int32_t i = 0; i < kSize; ++i) b.signal[i] = inputAt(i + count);
                saturateSpanReference(b.signal, b.expected, kSize, threshold);

                for (int32_t i = 0; i < kSize; ++i) b.output[i] = floatOf(kSentinel);
                kernel.run(b.signal + offset, b.output + offset, count, threshold);
                int32_t wrong = 0, strayWrites = 0, inputWrites = 0;
                for (int32_t i = 0; i < kSize; ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    if (inside && !sameWrittenSample(b.expected[i], b.output[i], floatOf(kSentinel))) ++wrong;
                    if (!inside && bitsOf(b.output[i]) != kSentinel) ++strayWrites;
                    if (bitsOf(b.signal[i]) != bitsOf(inputAt(i + count))) ++inputWrites;
                }
                EXPECT_EQ(wrong, 0) << "apart";
                EXPECT_EQ(strayWrites, 0) << "apart";
                EXPECT_EQ(inputWrites, 0) << "apart";

                kernel.run(b.signal + offset, b.signal + offset, count, threshold);
                wrong = 0;
                strayWrites = 0;
                for (int32_t i = 0; i < kSize; ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    if (inside && !sameSample(b.expected[i], b.signal[i])) ++wrong;
                    if (!inside && bitsOf(b.signal[i]) != bitsOf(inputAt(i + count))) ++strayWrites;
                }
                EXPECT_EQ(wrong, 0) << "in place";
                EXPECT_EQ(strayWrites, 0) << "in place";
                if (HasFailure()) return;
            }
        }
    }
}

// A clipping threshold, one whose inverse is infinite (the zero rule), a
// negative one, and NaN, for which every output is NaN.
INSTANTIATE_TEST_SUITE_P(Thresholds, SpanEdges,
                         ::testing::Values(0.5f, 0.0f, -0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()));

}  // namespace
}  // namespace vorlix::test
