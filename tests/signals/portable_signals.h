// Signals that every build makes to the same bits, and a checksum of them,
// for the tests that hold the effect chain and the plug-ins to fixed
// checksums on Linux and under Wine alike. No C library sin: its last bits
// differ between builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_signals {

using Signal = std::vector<float>;

// A sine from additions and multiplications alone: the phase's fraction of
// a cycle, then the Taylor series, which is within 1e-16 on [-pi, pi].
inline Signal portableSine(double hertz, double amplitude, double rate, size_t frames) {
    constexpr double kPi = 3.14159265358979323846;
    Signal s(frames);
    for (size_t i = 0; i < frames; ++i) {
        double cycles = hertz * static_cast<double>(i) / rate;
        cycles -= static_cast<double>(static_cast<int64_t>(cycles));
        const double x = (cycles > 0.5 ? cycles - 1.0 : cycles) * 2.0 * kPi;
        double term = x, sum = x;
        for (int k = 1; k < 20; ++k) {
            term *= -x * x / ((2.0 * k) * (2.0 * k + 1.0));
            sum += term;
        }
        s[i] = static_cast<float>(amplitude * sum);
    }
    return s;
}

// Two seconds at 48 kHz of stereo music-like signal: a low sine with noise
// on the left, a high sine with half the left on the right.
inline std::vector<Signal> stereoProgram() {
    const size_t frames = 96000;
    Signal left = portableSine(110.0, 0.6, 48000.0, frames), right = portableSine(3300.0, 0.3, 48000.0, frames);
    uint32_t state = 77;
    for (size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        left[i] += 0.2f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        right[i] += 0.5f * left[i];
    }
    return {left, right};
}

// FNV-1a of the samples' bits, channel after channel.
inline uint64_t checksumOf(const std::vector<Signal>& signals) {
    uint64_t hash = 14695981039346656037ull;
    for (const Signal& s : signals) {
        for (float v : s) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            for (int k = 0; k < 4; ++k) {
                hash ^= (bits >> (8 * k)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

}  // namespace test_signals
