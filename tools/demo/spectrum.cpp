// demo_spectrum FILE FREQUENCY: the spectrum of a rendered sine as CSV, for
// the demo's picture of aliasing. FILE holds a sine at FREQUENCY (Hz) from
// its first frame, as `vorlix-host synth --start 1 --peak 1` writes it,
// through something; its first channel is measured as the benchmarks
// measure aliasing (oversampling/measure/aliasing.h): a Blackman-Harris
// window over 2^16 frames after the first 8192, each bin in dB against the
// fundamental's peak, marked as a harmonic (with the fundamental and DC) or
// not, and as a peak or not. The first line is a comment with the aliasing
// ratio of those frames.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "aliasing.h"

namespace measure = vorlix_oversampling::measure;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_spectrum FILE FREQUENCY\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "demo_spectrum: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const size_t wanted = measure::kSettling + measure::kWindowLength;
    std::vector<float> frames(wanted * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), static_cast<sf_count_t>(wanted));
    sf_close(file);
    if (got != static_cast<sf_count_t>(wanted)) {
        std::fprintf(stderr, "demo_spectrum: %s holds fewer than %zu frames\n", argv[1], wanted);
        return 1;
    }
    std::vector<float> signal(wanted);
    for (size_t i = 0; i < wanted; ++i) signal[i] = frames[i * static_cast<size_t>(info.channels)];

    const measure::SineCase sine{std::atof(argv[2]), 1.0, static_cast<double>(info.samplerate)};
    const measure::Aliasing aliasing = measure::aliasingOf(signal, sine);
    std::printf("# aliasing %.1f dB\n", aliasing.ratioDb);
    // A peak: a bin above both neighbours and above the arithmetic's floor
    // (a steady sine on a bin of its own leaves nothing else above -200 dB).
    const std::vector<measure::SpectrumBin> bins = measure::spectrumOf(signal, sine);
    std::printf("hz,db,harmonic,peak\n");
    for (size_t k = 0; k < bins.size(); ++k) {
        const bool peak = bins[k].levelDb > -200.0 && (k == 0 || bins[k].levelDb > bins[k - 1].levelDb) &&
                          (k + 1 == bins.size() || bins[k].levelDb > bins[k + 1].levelDb);
        std::printf("%.2f,%.2f,%d,%d\n", bins[k].frequency, bins[k].levelDb, bins[k].counted ? 0 : 1, peak ? 1 : 0);
    }
    return 0;
}
