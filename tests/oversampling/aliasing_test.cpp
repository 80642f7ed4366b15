// The module's curve behind 4x, as the measure of the benchmarks takes it
// (sines at amplitude 1.0, T = 0.5, 48 kHz): the aliasing held below the
// targets of -60 dB at 9 kHz and -55 dB at 15 kHz with a margin (the
// design gives -67.9 and -60.3), and the 15 kHz fundamental within 0.1 dB
// of the module's own at the base rate. The arithmetic is deterministic, so
// these figures do not wander from run to run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "aliasing.h"
#include "saturate_kernel.h"

namespace vorlix_oversampling::test {
namespace {

constexpr float kThreshold = 0.5f;

void moduleCurve(float* samples, uint32_t count) {
    vorlix::saturateSpanReference(samples, samples, static_cast<int32_t>(count), kThreshold);
}

struct AliasingCase {
    double frequency;
    double atMostDb;
};

TEST(Aliasing, FourTimesHoldsTheModulesCurveBelowTheTargets) {
    for (const AliasingCase& c : {AliasingCase{9000.0, -65.0}, AliasingCase{15000.0, -58.0}}) {
        const measure::SineCase sine{c.frequency, 1.0, 48000.0};
        const measure::Aliasing a = measure::aliasingOf(measure::shapedSine(sine, 4, moduleCurve), sine);
        EXPECT_LE(a.ratioDb, c.atMostDb) << c.frequency << " Hz";
    }
}

TEST(Aliasing, FourTimesKeepsTheFifteenKilohertzFundamental) {
    const measure::SineCase sine{15000.0, 1.0, 48000.0};
    const measure::Aliasing exact = measure::aliasingOf(measure::shapedSine(sine, 1, moduleCurve), sine);
    const measure::Aliasing four = measure::aliasingOf(measure::shapedSine(sine, 4, moduleCurve), sine);
    EXPECT_NEAR(four.fundamentalDb, exact.fundamentalDb, 0.1);
    // The measure itself: the module alone at the base rate aliases as the
    // curve's third harmonic does (-16.5 dB).
    EXPECT_NEAR(exact.ratioDb, -16.5, 0.5);
}

}  // namespace
}  // namespace vorlix_oversampling::test
