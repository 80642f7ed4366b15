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
//  stage 1, 79 taps (K = 20), the transition band set by "flat to 20 kHz at
//    44.1 kHz": passband to 0.4535 (20 kHz at 44.1 kHz, 21.8 kHz at
//    48 kHz), ripple +-0.0065 dB in one pass (+-0.013 dB up and down);
//    stopband from 0.5465, at least 62.6 dB down; from 0.6875 (33 kHz at
//    48 kHz, where the images of everything below 15 kHz land) at least
//    82.7 dB down: the band below 0.3125 is weighted ten times in the design.
//  stage 2, 27 taps (K = 7): passband to 0.2732 of its input rate 2 fs (the
//    whole of stage 1's transition band), ripple +-0.00004 dB; stopband from
//    0.7268, at least 108 dB down.
//  stage 3, 15 taps (K = 4): passband to 0.1366 of its input rate 4 fs,
//    ripple +-0.00002 dB; stopband from 0.8634, at least 117 dB down.
//
// The taps are floats: what is computed is these values, exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix_oversampling {

constexpr float kStage1Side[20] = {
    0.317778856f, -0.104529716f, 0.0610918701f, -0.0419549681f,
    0.0309435222f, -0.0236544106f, 0.0184194688f, -0.014478852f,
    0.0114235757f, -0.00899384171f, 0.00701613491f, -0.00538924616f,
    0.00406851899f, -0.00303020421f, 0.00223582727f, -0.00162229605f,
    0.00112456328f, -0.000706831866f, 0.000372256094f, -0.000150758395f};
constexpr float kStage2Side[7] = {
    0.311262429f, -0.0865883529f, 0.0358288027f, -0.0142551623f,
    0.00476971036f, -0.00118149072f, 0.000165939869f};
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

using Stage1 = HalfbandStage<20, kStage1Side>;
using Stage2 = HalfbandStage<7, kStage2Side>;
using Stage3 = HalfbandStage<4, kStage3Side>;

constexpr int kStages = 3;
constexpr uint32_t kLongestHistory = Stage1::kHistory;

}  // namespace vorlix_oversampling
