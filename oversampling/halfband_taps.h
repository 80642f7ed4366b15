// The oversampler's filters: three linear-phase halfband FIR stages, each
// doubling the rate on the way up and halving it on the way down, with the
// same taps both ways. Factor 2 runs stage 1, factor 4 stages 1 and 2,
// factor 8 all three; stage s runs between 2^(s-1) and 2^s times the base
// rate fs.
//
// A halfband filter of 4K-1 taps has the centre tap 1/2 and every tap at an
// even distance from it zero; the K taps at distances 1, 3, ..., 2K-1 on each
// side (symmetric) are those below, nearest the centre first. Its response
// A(f) + A(rate/2 - f) = 1, so it passes what the stage's input rate holds
// and its stopband mirrors its passband: the error is the same at f and at
// the mirrored frequency. One pass up or down costs K multiplies for each
// interpolated (up) or output (down) sample.
//
// The design (oversampling/design_halfbands.py makes and checks these taps;
// Parks-McClellan on the method of Vaidyanathan and Nguyen), figures of the
// float taps as they stand, frequencies as fractions of each stage's input
// rate, which they assume nothing else about:
//
//  stage 1, 71 taps (K = 18), the transition band set by "flat to 20 kHz at
//    44.1 kHz": passband to 0.4535 (20 kHz at 44.1 kHz, 21.8 kHz at
//    48 kHz), ripple +-0.0124 dB in one pass (+-0.025 dB up and down);
//    stopband from 0.5465, at least 56.9 dB down; from 0.6875 (33 kHz at
//    48 kHz, where the images of everything below 15 kHz land) at least
//    76.9 dB down: the band below 0.3125 is weighted ten times in the design.
//  stage 2, 23 taps (K = 6): passband to 0.2732 of its input rate 2 fs (the
//    whole of stage 1's transition band), ripple +-0.0002 dB; stopband from
//    0.7268, at least 94 dB down.
//  stage 3, 15 taps (K = 4): passband to 0.1366 of its input rate 4 fs,
//    ripple +-0.00002 dB; stopband from 0.8634, at least 117 dB down.
//
// The taps are floats: what is computed is these values, exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix_oversampling {

constexpr float kStage1Side[18] = {
    0.317756832f, -0.104434133f, 0.060866151f, -0.0415785834f,
    0.0304618534f, -0.0231436994f, 0.0179204904f, -0.0139658963f,
    0.0108409161f, -0.00832572207f, 0.00632198574f, -0.00476646377f,
    0.00357518508f, -0.0026375642f, 0.00185509992f, -0.00118270365f,
    0.000635176373f, -0.000269764714f};
constexpr float kStage2Side[6] = {
    0.310167015f, -0.0838001817f, 0.0325121619f, -0.0115218302f,
    0.00312811835f, -0.000494946318f};
constexpr float kStage3Side[4] = {
    0.301015615f, -0.0634202585f, 0.0140950177f, -0.001691062f};

// A stage as the bodies take it: K and its side taps.
template <std::size_t kK, const float (&kTaps)[kK]>
struct HalfbandStage {
    static constexpr int K = static_cast<int>(kK);
    // The delay line a stage keeps of its input: the 2K-1 samples before a
    // block's first.
    static constexpr uint32_t kHistory = static_cast<uint32_t>(2 * kK - 1);
    static constexpr float side(int j) { return kTaps[static_cast<unsigned>(j)]; }
};

using Stage1 = HalfbandStage<18, kStage1Side>;
using Stage2 = HalfbandStage<6, kStage2Side>;
using Stage3 = HalfbandStage<4, kStage3Side>;

constexpr int kStages = 3;
constexpr uint32_t kLongestHistory = Stage1::kHistory;

}  // namespace vorlix_oversampling
