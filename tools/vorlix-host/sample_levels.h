// Peak and RMS of a stream of samples, with the samples that are not
// finite counted rather than lost: a NaN compares false with everything, so
// a plain running maximum would skip it and report the rest as if it were
// not there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vorlix_tool {

struct Levels {
    double peak = 0.0;  // of the finite samples and infinities
    double sumOfSquares = 0.0;
    int64_t count = 0;
    int64_t nans = 0;

    // `frames` samples `stride` apart, in order; the running values stay in
    // registers meanwhile (a render spends most of its time here otherwise).
    void add(const float* samples, size_t frames, size_t stride = 1) {
        double runningPeak = peak, runningSum = sumOfSquares;
        int64_t runningNans = nans;
        for (size_t k = 0; k < frames; ++k) {
            const float sample = samples[k * stride];
            if (std::isnan(sample)) {
                ++runningNans;
                continue;
            }
            runningPeak = std::max(runningPeak, static_cast<double>(std::fabs(sample)));
            runningSum += static_cast<double>(sample) * sample;
        }
        peak = runningPeak;
        sumOfSquares = runningSum;
        nans = runningNans;
        count += static_cast<int64_t>(frames);
    }
    double rms() const { return count > 0 ? std::sqrt(sumOfSquares / static_cast<double>(count)) : 0.0; }

    // "peak 0.5000 (-6.0 dBFS)  rms ...", or "peak nan  rms nan (N of M
    // samples are NaN)".
    std::string text() const {
        if (nans > 0)
            return "peak nan  rms nan (" + std::to_string(nans) + " of " + std::to_string(count) + " samples are NaN)";
        return "peak " + level(peak) + "  rms " + level(rms());
    }

private:
    static std::string level(double value) {
        char text[64];
        if (std::isinf(value)) std::snprintf(text, sizeof text, "inf (+inf dBFS)");
        else if (value > 0.0) std::snprintf(text, sizeof text, "%.4f (%.1f dBFS)", value, 20.0 * std::log10(value));
        else std::snprintf(text, sizeof text, "0 (-inf dBFS)");
        return text;
    }
};

}  // namespace vorlix_tool
