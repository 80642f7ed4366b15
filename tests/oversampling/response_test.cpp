// The filters as a listener meets them, through up() and down() with
// nothing between: flat to 20 kHz at 44.1 kHz, the stopbands as stated in
// halfband_taps.h, and a delay that is latency() exactly (a low sine's
// phase delay, and an impulse's response symmetric about it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "aliasing.h"
#include "oversampler.h"

namespace vorlix_oversampling::test {
namespace {

using measure::componentAt;

constexpr int kFactors[] = {2, 4, 8};
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kSettle = 1000;
constexpr uint32_t kFit = 8192;

// The figures halfband_taps.h states, each with the little that float
// arithmetic and the fit add.
constexpr double kRoundTripRippleDb = 0.0247 + 0.0005;
constexpr double kStopbandDb = 56.9 - 0.3;
constexpr double kLoudBandImagesDb = 76.9 - 0.5;

std::vector<float> sine(double frequency, size_t count, double sampleRate = 1.0) {
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i) {
        x[i] = static_cast<float>(std::sin(2.0 * kPi * frequency * static_cast<double>(i) / sampleRate));
    }
    return x;
}

// `x` (base rate) up and straight down again.
std::vector<float> roundTrip(int factor, const std::vector<float>& x) {
    Oversampler o;
    EXPECT_TRUE(o.prepare(factor, static_cast<uint32_t>(x.size())));
    std::vector<float> high(x.size() * static_cast<size_t>(factor)), out(x.size());
    o.up(x.data(), high.data(), static_cast<uint32_t>(x.size()));
    o.down(high.data(), out.data(), static_cast<uint32_t>(x.size()));
    return out;
}

double rms(const float* v, size_t count) {
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Fractions of the base rate: the passband up to 20 kHz at 44.1 kHz.
constexpr double kPassband[] = {0.0005, 0.01, 0.05, 0.1, 0.2, 0.25, 0.3, 0.3125, 0.35, 0.4, 0.43, 0.45, 20000.0 / 44100.0};

TEST(Response, FlatToTwentyKilohertzAtFortyFourPointOne) {
    for (int factor : kFactors) {
        for (double f : kPassband) {
            const std::vector<float> out = roundTrip(factor, sine(f, kSettle + kFit));
            const double level = componentAt(out.data() + kSettle, kFit, f, 1.0).levelDb;
            EXPECT_LE(std::fabs(level), kRoundTripRippleDb) << factor << "x at " << f << " fs: " << level << " dB";
        }
    }
}

// A high-rate sine anywhere above the first stage's transition band comes
// out of down() at least the stopband's attenuation down, wherever it folds.
TEST(Response, DownAttenuatesEverythingAboveTheTransitionBand) {
    for (int factor : kFactors) {
        const double top = factor / 2.0;  // the high rate's Nyquist, in fs
        for (double f = 1.0 - 20000.0 / 44100.0; f < top; f += 0.0371) {
            const size_t frames = kSettle + kFit;
            const std::vector<float> high = sine(f, frames * static_cast<size_t>(factor), factor);
            Oversampler o;
            ASSERT_TRUE(o.prepare(factor, static_cast<uint32_t>(frames)));
            std::vector<float> out(frames);
            o.down(high.data(), out.data(), static_cast<uint32_t>(frames));
            const double level = 20.0 * std::log10(rms(out.data() + kSettle, kFit) / std::sqrt(0.5));
            EXPECT_LE(level, -kStopbandDb) << factor << "x at " << f << " fs";
        }
    }
}

// up() leaves the signal and its images: the images of the passband are
// the stopband's attenuation down, those of everything below 0.3125 fs
// (15 kHz at 48 kHz) the loud band's.
TEST(Response, UpAttenuatesTheImages) {
    for (int factor : kFactors) {
        for (double f : kPassband) {
            const size_t frames = kSettle + kFit;
            const std::vector<float> x = sine(f, frames);
            Oversampler o;
            ASSERT_TRUE(o.prepare(factor, static_cast<uint32_t>(frames)));
            std::vector<float> high(frames * static_cast<size_t>(factor));
            o.up(x.data(), high.data(), static_cast<uint32_t>(frames));
            const size_t start = kSettle * static_cast<size_t>(factor);
            const uint32_t count = kFit * static_cast<uint32_t>(factor);
            const measure::Component c = componentAt(high.data() + start, count, f, factor);
            // What is left once the sine itself is taken out.
            const double amplitude = std::pow(10.0, c.levelDb / 20.0);
            std::vector<float> rest(count);
            for (uint32_t i = 0; i < count; ++i) {
                const double phase = 2.0 * kPi * f * static_cast<double>(i) / factor;
                rest[i] = high[start + i] - static_cast<float>(amplitude * std::sin(phase + c.phase));
            }
            const double images = 20.0 * std::log10(rms(rest.data(), count) / std::sqrt(0.5));
            const double bound = f <= 0.3125 ? kLoudBandImagesDb : kStopbandDb;
            EXPECT_LE(images, -bound) << factor << "x at " << f << " fs";
        }
    }
}

TEST(Latency, ALowSinesPhaseDelayIsTheLatency) {
    for (int factor : kFactors) {
        const double f = 0.001;
        const std::vector<float> out = roundTrip(factor, sine(f, kSettle + kFit));
        const measure::Component c = componentAt(out.data() + kSettle, kFit, f, 1.0);
        const double inputPhase = 2.0 * kPi * f * kSettle;
        double lag = inputPhase - c.phase;
        lag -= 2.0 * kPi * std::floor(lag / (2.0 * kPi));
        const double delay = lag / (2.0 * kPi * f);
        EXPECT_NEAR(delay, Oversampler::latencyOf(factor), 1e-3) << factor << "x";
    }
}

// The whole way is linear phase about latency(): the dry signal delayed by
// it lines up with the wet one at every frequency.
TEST(Latency, AnImpulsesResponsePeaksAtTheLatencyAndIsSymmetricAboutIt) {
    for (int factor : kFactors) {
        std::vector<float> impulse(200, 0.0f);
        impulse[10] = 1.0f;
        const std::vector<float> out = roundTrip(factor, impulse);
        const size_t centre = 10 + Oversampler::latencyOf(factor);
        for (size_t i = 0; i < out.size(); ++i) {
            if (i != centre) {
                EXPECT_LT(std::fabs(out[i]), out[centre]) << factor << "x: " << i;
            }
        }
        for (size_t k = 1; centre + k < out.size(); ++k) {
            const float early = k <= centre ? out[centre - k] : 0.0f;
            EXPECT_NEAR(early, out[centre + k], 1e-6) << factor << "x: " << k;
        }
    }
}

}  // namespace
}  // namespace vorlix_oversampling::test
