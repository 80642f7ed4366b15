/*
 * Measures how much of a shaped sine's spectrum is neither the sine, DC nor a harmonic below half
 * the rate, which is mainly what folding leaves. A test sine goes up, through the shaper and down
 * again in blocks; the end of the result is windowed and transformed, the expected lobes are
 * marked, and the remaining power is compared with the fundamental's. The ratio and the plottable
 * spectrum share that marking, so they agree on what counts. The single-frequency fit at the end
 * works on the samples directly and uses none of this.
 */
#include "aliasing.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "oversampler.h"

namespace vorlix_oversampling::measure {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The main lobe of the 4-term Blackman-Harris window is 4 bins each side;
// twice that is counted as the fundamental's, a harmonic's or DC's.
constexpr int64_t kLobeBins = 8;

// The periodic form: x divides by n, not n - 1, so point n would repeat point 0, as the transform
// assumes. It rises from 0.00006 at i = 0 to 1 at i = n / 2.
std::vector<double> blackmanHarris(uint32_t n) {
    std::vector<double> w(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double x = 2.0 * kPi * i / n;
        w[i] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
    }
    return w;
}

// In place, iterative radix 2; n a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Reorders into bit-reversed index order. j is i reversed, counted up by carrying from the top
    // bit down: for n = 8, i = 1, 2, 3, 4 give j = 4, 2, 6, 1. Swapping only where i < j keeps a
    // pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(length);
        for (size_t start = 0; start < n; start += length) {
            for (size_t k = 0; k < length / 2; ++k) {
                // Each factor is computed afresh rather than by repeated multiplication, so
                // rounding errors do not build up along k.
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + length / 2] * w;
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
            }
        }
    }
}

// The windowed power spectrum of the last kWindowLength samples of
// `output`, with the bins of DC, the fundamental and each harmonic below
// half the rate set aside (counted false), and the fundamental's power
// summed over its lobe.
struct Spectrum {
    std::vector<double> power;
    std::vector<bool> counted;
    double fundamental = 0.0;
    double windowPower = 0.0;  // the window's squares summed
};

Spectrum spectrumWithHarmonicsSetAside(const std::vector<float>& output, const SineCase& sine) {
    const uint32_t n = kWindowLength;
    const std::vector<double> window = blackmanHarris(n);
    std::vector<std::complex<double>> transform(n);
    // The output must hold at least kWindowLength samples, or this unsigned difference wraps.
    const size_t first = output.size() - n;
    for (uint32_t i = 0; i < n; ++i) transform[i] = output[first + i] * window[i];
    fft(transform);
    // The input is real, so the bins above n / 2 only mirror those below; the + 1 keeps the bin at
    // half the rate.
    const int64_t bins = n / 2 + 1;
    Spectrum s;
    s.power.resize(static_cast<size_t>(bins));
    for (int64_t k = 0; k < bins; ++k) s.power[static_cast<size_t>(k)] = std::norm(transform[static_cast<size_t>(k)]);

    s.counted.assign(static_cast<size_t>(bins), true);
    // Takes a fractional bin: 100.3 covers bins 92 to 109. Power is summed but not cleared, so
    // overlapping lobes do not change each other's sums.
    auto setAside = [&](double bin) {
        const int64_t low = std::max<int64_t>(0, static_cast<int64_t>(std::floor(bin)) - kLobeBins);
        const int64_t high = std::min<int64_t>(bins - 1, static_cast<int64_t>(std::ceil(bin)) + kLobeBins);
        double sum = 0.0;
        for (int64_t k = low; k <= high; ++k) {
            sum += s.power[static_cast<size_t>(k)];
            s.counted[static_cast<size_t>(k)] = false;
        }
        return sum;
    };
    const double binOfFundamental = sine.frequency / sine.sampleRate * n;
    setAside(0.0);
    s.fundamental = setAside(binOfFundamental);
    // At 48 kHz a 5 kHz sine has harmonics 2 to 4 set aside; the fifth, 25 kHz, folds to 23 kHz
    // and stays counted. A fold landing on a lobe set aside goes unseen, so the frequency matters.
    // It must be above zero for the loop to end.
    for (int harmonic = 2; harmonic * sine.frequency < sine.sampleRate / 2.0; ++harmonic) {
        setAside(harmonic * binOfFundamental);
    }
    for (double w : window) s.windowPower += w * w;
    return s;
}

}  // namespace

// The first kSettling samples let the filters fill; the spectrum reads only the last
// kWindowLength.
std::vector<float> sineSamples(const SineCase& sine) {
    std::vector<float> x(kSettling + kWindowLength);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(sine.amplitude *
                                  std::sin(2.0 * kPi * sine.frequency * static_cast<double>(i) / sine.sampleRate));
    }
    return x;
}

// Returns an empty vector when prepare refuses. Factor 1 bypasses the oversampler and shapes
// everything in one call; otherwise blockFrames must not be zero, or the loop never advances.
std::vector<float> shapedSine(const SineCase& sine, int factor, const Shaper& shaper, uint32_t blockFrames) {
    std::vector<float> x = sineSamples(sine);
    if (factor == 1) {
        shaper(x.data(), static_cast<uint32_t>(x.size()));
        return x;
    }
    Oversampler oversampler;
    if (!oversampler.prepare(factor, blockFrames)) return {};
    std::vector<float> high(static_cast<size_t>(blockFrames) * static_cast<size_t>(factor));
    std::vector<float> out(x.size());
    const uint32_t total = static_cast<uint32_t>(x.size());
    for (uint32_t done = 0; done < total; done += blockFrames) {
        // The last block may be shorter: 1000 samples in blocks of 300 end with one of 100.
        const uint32_t frames = std::min(blockFrames, total - done);
        const uint32_t highCount = frames * static_cast<uint32_t>(factor);
        oversampler.up(x.data() + done, high.data(), frames);
        shaper(high.data(), highCount);
        oversampler.down(high.data(), out.data() + done, frames);
    }
    return out;
}

Aliasing aliasingOf(const std::vector<float>& output, const SineCase& sine, double bandTop) {
    const uint32_t n = kWindowLength;
    const Spectrum s = spectrumWithHarmonicsSetAside(output, sine);
    const auto bins = static_cast<int64_t>(s.power.size());
    // A bandTop of zero or less means the whole spectrum up to half the rate.
    const int64_t lastBin = bandTop > 0.0 ? std::min<int64_t>(bins - 1, static_cast<int64_t>(bandTop / sine.sampleRate * n))
                                          : bins - 1;
    double rest = 0.0;
    for (int64_t k = 0; k <= lastBin; ++k) {
        if (s.counted[static_cast<size_t>(k)]) rest += s.power[static_cast<size_t>(k)];
    }
    // A full-scale sine's fundamental through the same window, for the level.
    const double fullScale = s.windowPower * n / 2.0 * 0.5;  // |X|^2 summed over the lobe, amplitude 1
    Aliasing a;
    a.ratioDb = 10.0 * std::log10(rest / s.fundamental);
    // Zero dB is a sine of amplitude 1, so amplitude 0.5 reads about -6.02 dB.
    a.fundamentalDb = 10.0 * std::log10(s.fundamental / fullScale);
    return a;
}

std::vector<SpectrumBin> spectrumOf(const std::vector<float>& output, const SineCase& sine) {
    const Spectrum s = spectrumWithHarmonicsSetAside(output, sine);
    const double peak = s.power[static_cast<size_t>(std::lround(sine.frequency / sine.sampleRate * kWindowLength))];
    std::vector<SpectrumBin> bins(s.power.size());
    for (size_t k = 0; k < bins.size(); ++k) {
        // A bin of exactly nothing drawn at the window's floor, not at minus infinity.
        const double power = std::max(s.power[k], peak * 1e-30);
        // Levels are relative to the bin nearest the fundamental, and the floor above puts an
        // empty bin at -300 dB.
        bins[k] = {static_cast<double>(k) * sine.sampleRate / kWindowLength, 10.0 * std::log10(power / peak),
                   static_cast<bool>(s.counted[k])};
    }
    return bins;
}

// Solving for both parts together allows for sine and cosine not being orthogonal over a partial
// cycle, so count need not span whole periods. The phase is relative to samples[0]. With frequency
// 0 or fewer than two samples the determinant is zero and the result is NaN.
Component componentAt(const float* samples, uint32_t count, double frequency, double sampleRate) {
    // Least squares of s * sin + c * cos over the samples.
    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const double phase = 2.0 * kPi * frequency * i / sampleRate;
        const double s = std::sin(phase);
        const double c = std::cos(phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += samples[i] * s;
        yc += samples[i] * c;
    }
    const double determinant = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / determinant;  // of sin
    const double b = (yc * ss - ys * sc) / determinant;  // of cos
    Component component;
    component.levelDb = 20.0 * std::log10(std::hypot(a, b));
    component.phase = std::atan2(b, a);  // a sin + b cos = r sin(x + phase)
    return component;
}

}  // namespace vorlix_oversampling::measure
