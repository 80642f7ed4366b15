// Gains from decibels with the same bits on every build. The C libraries'
// pow and exp differ between glibc and msvcrt in their last bits, so the gain
// here is made of IEEE additions, multiplications and exact scalings alone,
// in double: the plug-ins on Linux and Windows and `render` agree.
#pragma once

namespace vorlix_effect {

// 2^x, for |x| < 1000, to within a few units in the last place of a double.
// Exact where the result is a power of two with an integer x (2^0 = 1).
double exactExp2(double x) noexcept;

// log2(10) / 20: decibels to the exponent of two of an amplitude gain.
constexpr double kLog2TenOver20 = 0.16609640474436813;

// The amplitude gain of `decibels` dB, 10^(decibels / 20); exactly 1 at 0 dB.
inline double gainOfDecibels(double decibels) noexcept { return exactExp2(decibels * kLog2TenOver20); }

}  // namespace vorlix_effect
