// The aliasing table of the oversampler with the module's curve behind it,
// and its latencies: the figures of the closing note, printed as markdown.
// Sines at 2, 5, 9 and 15 kHz, amplitudes 1.0 and 0.5, 48 kHz, T = 0.5,
// through the curve at the base rate (Exact) and behind 2x, 4x and 8x; the
// aliasing as oversampling/measure/aliasing.h measures it (a
// Blackman-Harris window over 2^16 samples after settling). Deterministic:
// every run prints the same figures.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "aliasing.h"
#include "oversampler.h"
#include "saturate_kernel.h"

namespace {

namespace measure = vorlix_oversampling::measure;
using vorlix_oversampling::Oversampler;

constexpr double kRate = 48000.0;
constexpr float kThreshold = 0.5f;
// The order here fixes the order of the results in each Row, and the column headings in main are
// written out to match. A fifth factor would need longer arrays, a higher loop bound, new columns
// and its own case in nameOf, which calls anything unlisted 8x.
constexpr int kFactors[] = {1, 2, 4, 8};
constexpr double kFrequencies[] = {2000.0, 5000.0, 9000.0, 15000.0};
constexpr double kAmplitudes[] = {1.0, 0.5};
constexpr double kAudibleTop = 20000.0;

// Shapes in place, input and output being the same buffer, and at whatever rate the samples have:
// the curve has no memory, so the oversampling factor does not matter to it.
void moduleCurve(float* samples, uint32_t count) {
    vorlix::saturateSpanReference(samples, samples, static_cast<int32_t>(count), kThreshold);
}

const char* nameOf(int factor) {
    switch (factor) {
        case 1: return "Exact";
        case 2: return "2x";
        case 4: return "4x";
        default: return "8x";
    }
}

// The phase delay of a low sine (fs / 1000) up and straight down again, in
// base-rate samples.
double measuredDelay(int factor) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr uint32_t kSettle = 1000, kFit = 8192;
    const double f = kRate / 1000.0;
    std::vector<float> x(kSettle + kFit);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(2.0 * kPi * f * static_cast<double>(i) / kRate));
    Oversampler o;
    // One call carries the whole signal, so the capacity asked for is its full length. A failed
    // prepare shows up as nan in the latency table.
    if (!o.prepare(factor, static_cast<uint32_t>(x.size()))) return NAN;
    std::vector<float> high(x.size() * static_cast<size_t>(factor)), out(x.size());
    o.up(x.data(), high.data(), static_cast<uint32_t>(x.size()));
    o.down(high.data(), out.data(), static_cast<uint32_t>(x.size()));
    // The fit starts kSettle samples in, past the filters' start from silence.
    const measure::Component c = measure::componentAt(out.data() + kSettle, kFit, f, kRate);
    // The input's phase at the first fitted sample, less the phase found there. Taking off whole
    // turns leaves 0 to 2 pi, so a delay is only unambiguous below one period, 1000 samples. A lag
    // of 50 samples gives 0.314 rad, and at 2 pi / 1000 rad per sample that comes back as 50.
    double lag = 2.0 * kPi * f * kSettle / kRate - c.phase;
    lag -= 2.0 * kPi * std::floor(lag / (2.0 * kPi));
    return lag / (2.0 * kPi * f / kRate);
}

}  // namespace

int main() {
    struct Row {
        double amplitude, frequency;
        measure::Aliasing whole[4], audible[4];
    };
    // All measuring comes first; the three tables that follow read the same rows.
    std::vector<Row> rows;
    for (double amplitude : kAmplitudes) {
        for (double frequency : kFrequencies) {
            Row row{amplitude, frequency, {}, {}};
            const measure::SineCase sine{frequency, amplitude, kRate};
            for (int i = 0; i < 4; ++i) {
                const std::vector<float> out = measure::shapedSine(sine, kFactors[i], moduleCurve);
                row.whole[i] = measure::aliasingOf(out, sine);
                // The same output measured again with a ceiling. At the base rate a third harmonic
                // of 9 kHz, 27 kHz, folds to 21 kHz: it counts in whole but not in audible.
                row.audible[i] = measure::aliasingOf(out, sine, kAudibleTop);
            }
            rows.push_back(row);
        }
    }

    std::printf("ASR, dB (power that is not DC or a harmonic, against the fundamental), T = 0.5, 48 kHz\n\n");
    std::printf("| amplitude | sine | Exact | 2x | 4x | 8x |\n|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %.1f | %.0f kHz | %.1f | %.1f | %.1f | %.1f |\n", r.amplitude, r.frequency / 1000.0,
                    r.whole[0].ratioDb, r.whole[1].ratioDb, r.whole[2].ratioDb, r.whole[3].ratioDb);
    }
    std::printf("\nThe same, counting only what lies below 20 kHz\n\n");
    std::printf("| amplitude | sine | Exact | 2x | 4x | 8x |\n|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %.1f | %.0f kHz | %.1f | %.1f | %.1f | %.1f |\n", r.amplitude, r.frequency / 1000.0,
                    r.audible[0].ratioDb, r.audible[1].ratioDb, r.audible[2].ratioDb, r.audible[3].ratioDb);
    }
    // A difference of two dB levels is a gain ratio: negative means the oversampled path gives a
    // weaker fundamental than Exact.
    std::printf("\nThe fundamental against Exact's, dB\n\n");
    std::printf("| amplitude | sine | 2x | 4x | 8x |\n|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %.1f | %.0f kHz | %+.3f | %+.3f | %+.3f |\n", r.amplitude, r.frequency / 1000.0,
                    r.whole[1].fundamentalDb - r.whole[0].fundamentalDb,
                    r.whole[2].fundamentalDb - r.whole[0].fundamentalDb,
                    r.whole[3].fundamentalDb - r.whole[0].fundamentalDb);
    }
    std::printf("\nLatency, base-rate samples\n\n| quality | reported | measured (phase delay of fs/1000) |\n|---|---:|---:|\n");
    // Exact has no filters to pass through, so its measured delay is written as zero rather than
    // run.
    for (int factor : kFactors) {
        std::printf("| %s | %u | %.4f |\n", nameOf(factor), Oversampler::latencyOf(factor),
                    factor == 1 ? 0.0 : measuredDelay(factor));
    }
    return 0;
}
