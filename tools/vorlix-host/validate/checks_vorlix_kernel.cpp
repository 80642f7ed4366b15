// The saturator's kernel, bit for bit: the worked values, the edge cases,
// and random blocks against the validator's own reference.
#include <cmath>
#include <limits>
#include <random>

#include "check.h"
#include "sample_reference.h"
#include "saturator_rig.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Expected values are compared by bits, so 0.0 and -0.0 are different results. Only NaN is exempt,
// as its payload is not fixed.
struct Case {
    float threshold;
    float x;
    float y;  // NaN: any NaN
};

// The interface's worked values at T = 0.5.
const Case kWorked[] = {{0.5f, 0.0f, 0.0f},     {0.5f, 0.2f, 0.180000007f}, {0.5f, 0.25f, 0.21875f},
                        {0.5f, 0.5f, 0.375f},   {0.5f, 1.0f, 0.5f},         {0.5f, 1.5f, 0.5f},
                        {0.5f, -0.5f, -0.375f}, {0.5f, -3.0f, -0.5f}};

// At T = -0.5 the limit 2T is -1, so every magnitude lies beyond it and the result is T, negated
// when the sign bit of x is set: 0.0 gives -0.5 and -0.0 gives 0.5. Rows of equal threshold that
// stand together are also run as one block by runCases, so their order matters.
const Case kEdges[] = {
    {0.25f, 0.5f, 0.25f},   // exactly at the limit: still the parabola
    {-0.5f, 0.3f, -0.5f},   {-0.5f, -0.3f, 0.5f},   {-0.5f, 0.0f, -0.5f}, {-0.5f, -0.0f, 0.5f},
    {0.0f, 0.3f, 0.0f},     {0.0f, -0.3f, -0.0f},   {-0.0f, 0.3f, -0.0f}, {-0.0f, -0.3f, 0.0f},
    {0.5f, kInf, 0.5f},     {0.5f, -kInf, -0.5f},   {0.5f, NAN, NAN},     {0.5f, -NAN, NAN},
    {NAN, 0.0f, NAN},       {NAN, 0.3f, NAN},       {NAN, -2.0f, NAN},    {NAN, kInf, NAN},
    // Subnormal inputs, thresholds and results come out as they are: a
    // library that flushes them to zero fails here.
    {0.5f, 0x1p-149f, 0x1p-149f}, {0.5f, -0x1p-149f, -0x1p-149f}, {0.5f, 0x1p-130f, 0x1p-130f},
    {0x1p-129f, 0x1p-129f, 0x1.8p-130f},   // 0.75 T: subnormal in, threshold and out
    {0x1p-129f, 0x1p-128f, 0x1p-129f},     // exactly at the limit
    {0x1p-129f, -0x1p-127f, -0x1p-129f},   // clipped
    {-0x1p-129f, 0.3f, -0x1p-129f},        // negative subnormal threshold
    {0x1p-149f, 0x1p-149f, -kInf},         // 1/(4T) overflows: (1 - inf) x
};

// Answers its own argument, or null when the rig is not ready; callers use it as a yes or no and
// own nothing new. Signal is set streaming so that the cases meet the streaming routine.
SaturatorRig* openRig(SaturatorRig& saturator) {
    if (!saturator.ready()) return nullptr;
    saturator.rig.open();
    saturator.rig.pinState(SaturatorRig::kSignal, w::STATE_STREAMING);
    return &saturator;
}

void expectCase(const Case& c, float got, Verdict& verdict, const char* how) {
    // A plain == would take -0.0 for 0.0 and could never accept a NaN.
    const bool ok = std::isnan(c.y) ? std::isnan(got) : bitsOf(got) == bitsOf(c.y);
    // Nine significant digits tell any two floats apart, and the bits add what they cannot show,
    // such as a NaN's payload.
    verdict.expect(ok, "%s: T=%.9g x=%.9g gave %.9g (0x%08X), not %.9g (0x%08X)", how, static_cast<double>(c.threshold),
                   static_cast<double>(c.x), static_cast<double>(got), bitsOf(got), static_cast<double>(c.y), bitsOf(c.y));
}

// Each case alone, and all cases of one threshold in a single block.
void runCases(CheckContext& context, Verdict& verdict, const Case* cases, size_t count) {
    // One instance serves the whole table, so each case also shows that nothing of the previous
    // threshold lingers.
    SaturatorRig saturator(context.library, true, verdict);
    if (openRig(saturator) == nullptr) return;
    for (size_t k = 0; k < count; ++k) {
        const std::vector<float> y = saturator.process({cases[k].x}, {cases[k].threshold}, 3, false, verdict, "one sample");
        // An empty result has no sample to judge, so y[0] must not be read.
        if (!y.empty()) expectCase(cases[k], y[0], verdict, "one sample");
        const std::vector<float> z = saturator.process({cases[k].x}, {cases[k].threshold}, 5, true, verdict, "in place");
        if (!z.empty()) expectCase(cases[k], z[0], verdict, "in place");
    }
    // Groups neighbours whose thresholds have equal bits. The first row matches itself, so end
    // always moves past k. With == a NaN threshold would match nothing and the loop would never
    // advance, and 0.0 and -0.0 would fall into one block. The worked values form a single block
    // of eight.
    for (size_t k = 0; k < count;) {
        std::vector<float> signal;
        size_t end = k;
        while (end < count && bitsOf(cases[end].threshold) == bitsOf(cases[k].threshold)) signal.push_back(cases[end++].x);
        const std::vector<float> y = saturator.process(signal, {cases[k].threshold}, 11, false, verdict, "one block");
        // Sample j of the block belongs to row k + j, because the block was filled from
        // consecutive rows.
        for (size_t j = 0; j < y.size(); ++j) expectCase(cases[k + j], y[j], verdict, "in a block");
        k = end;
    }
    saturator.rig.report(verdict);
}

void workedCheck(CheckContext& context, Verdict& verdict) { runCases(context, verdict, kWorked, std::size(kWorked)); }

void edgesCheck(CheckContext& context, Verdict& verdict) {
    runCases(context, verdict, kEdges, std::size(kEdges));
    SaturatorRig saturator(context.library, true, verdict);
    if (openRig(saturator) == nullptr) return;
    // Only the block's first Thresh sample counts; a change inside a block
    // takes effect with the next call.
    std::vector<float> thresh(64, 100.0f);
    // An input of 1.5 is past the limit 1.0 and gives 0.5. Were one of the 100s used, the parabola
    // would give about 1.494 instead.
    thresh[0] = 0.5f;
    std::vector<float> y = saturator.process(std::vector<float>(64, 1.5f), thresh, 20, false, verdict, "threshold");
    for (float v : y)
        if (!verdict.expect(v == 0.5f, "a Thresh sample other than the block's first was used (%g)", static_cast<double>(v))) break;
    // The offset 84 follows on from the first block, 20 + 64. At T = 0.25 the limit is 0.5, so 1.5
    // must now clip to 0.25.
    y = saturator.process(std::vector<float>(8, 1.5f), {0.25f}, 84, false, verdict, "next threshold");
    verdict.expect(!y.empty() && y[0] == 0.25f, "the next call did not take the new threshold");
    // A call of 0 samples reads no buffer at all: null ones must do.
    verdict.step("calls of 0 samples with null buffers");
    // Must come last on this instance, since its pins have no buffers from here on.
    for (int32_t pin = 0; pin < 3; ++pin) *saturator.rig.variable(static_cast<size_t>(pin)) = nullptr;
    saturator.rig.process(0, 0);
    // A start offset other than 0 must not lead to a read either when the count is 0.
    saturator.rig.process(1000, 0);
    saturator.rig.report(verdict);
}

// Thresholds of every sort, inputs near the interesting points.
float randomThreshold(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Each special sort comes up about once in ten; the remaining six in ten are ordinary
    // thresholds from 0.01 to about 8.
    switch (draw(random) % 10) {
        case 0: return -unit(random) * 4.0f;
        case 1: return floatOf(draw(random) & 0x807FFFFFu);            // subnormal or zero
        case 2: return std::ldexp(unit(random) + 0.5f, -120);      // tiny: 1/(4T) near the float range
        case 3: return std::ldexp(unit(random) + 0.5f, 120);       // huge
        default: return 0.01f + unit(random) * 8.0f;
    }
}

// The limit 2T is where the parabola meets the clipped part, so it and its nearest neighbours are
// where a wrong comparison shows. For a negative threshold the limit is negative as well.
float randomInput(std::mt19937& random, float threshold) {
    const float limit = threshold + threshold;
    std::uniform_real_distribution<float> around(-3.0f, 3.0f);
    switch (draw(random) % 12) {
        case 0: return limit;
        case 1: return -limit;
        // One float above the limit: for a positive threshold the first input that must clip.
        case 2: return std::nextafter(limit, kInf);
        case 3: return std::nextafter(-limit, -kInf);
        case 4: return floatOf(draw(random));                         // any bits at all
        case 5: return floatOf(draw(random) & 0x807FFFFFu);            // subnormal or zero
        // Reaches to three times the threshold, so for a positive one about a third of these
        // inputs clip and the rest follow the parabola.
        default: return around(random) * std::fabs(threshold);
    }
}

void randomCheck(CheckContext& context, Verdict& verdict) {
    std::mt19937 random(context.seed);
    SaturatorRig saturator(context.library, true, verdict);
    if (openRig(saturator) == nullptr) return;
    // Six fixed sizes and 60 random ones from 1 to 3000 make 66 calls on the same instance.
    std::vector<int32_t> sizes = {1, 10, 17, 1024, 2027, 16384};
    for (int k = 0; k < 60; ++k) sizes.push_back(1 + static_cast<int32_t>(draw(random) % 3000));
    for (size_t call = 0; call < sizes.size(); ++call) {
        const float threshold = randomThreshold(random);
        std::vector<float> signal(static_cast<size_t>(sizes[call]));
        for (float& x : signal) x = randomInput(random, threshold);
        // Every second call runs in place: of the fixed sizes these are 10, 1024 and 16384.
        const bool inPlace = call % 2 == 1;
        const auto offset = static_cast<int32_t>(draw(random) % 200);
        const std::vector<float> y = saturator.process(signal, {threshold}, offset, inPlace, verdict, "random block");
        for (size_t k = 0; k < y.size(); ++k) {
            // The signal vector still holds the inputs as sent, even after an in-place call, so
            // the reference sees what the module saw.
            const vorlix_host::ReferenceSample want = vorlix_host::referenceSample(signal[k], threshold);
            // For some inputs the reference accepts any value; those samples are passed over.
            if (want.anyValueAccepted || sameSample(y[k], want.value)) continue;
            verdict.fail("T=%.9g x=%.9g (0x%08X) gave %.9g (0x%08X), not %.9g (0x%08X)", static_cast<double>(threshold),
                         static_cast<double>(signal[k]), bitsOf(signal[k]), static_cast<double>(y[k]), bitsOf(y[k]),
                         static_cast<double>(want.value), bitsOf(want.value));
            // One report per block is enough; the next block is still run.
            break;
        }
    }
    saturator.rig.report(verdict);
}

}  // namespace

void addVorlixKernelChecks(std::vector<Check>& checks) {
    checks.push_back({"vorlix.kernel.worked",
                      "the worked values at T = 0.5, bit for bit, one sample per call, in place and in a block",
                      workedCheck});
    checks.push_back({"vorlix.kernel.edges",
                      "limit, negative, zero and subnormal thresholds, infinities, NaN, subnormals, the first Thresh sample, calls of 0",
                      edgesCheck});
    checks.push_back({"vorlix.kernel.random",
                      "random blocks at thresholds of every sort against the validator's own kernel, bit for bit",
                      randomCheck});
}

}  // namespace vorlix_tool
