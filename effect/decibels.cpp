#include "decibels.h"

#include <cstdint>
#include <cstring>

namespace vorlix_effect {

namespace {

constexpr double kLn2 = 0.69314718055994530942;

// 1 / k! for k = 0..13, each quotient rounded once by the compiler (the
// factorials are exact in double).
constexpr int kTerms = 14;
struct InverseFactorials {
    double of[kTerms];
    constexpr InverseFactorials() : of() {
        double factorial = 1.0;
        for (int k = 0; k < kTerms; ++k) {
            if (k > 1) factorial *= k;
            of[k] = 1.0 / factorial;
        }
    }
};
constexpr InverseFactorials kInverseFactorials;

// 2^n for an integer n within the normal doubles, from its bits: exact.
double powerOfTwo(int32_t n) {
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

// x = n + f with n an integer and |f| <= 1/2, both exact; 2^f = e^(f ln 2)
// by its Taylor series to the 13th power (the next term is below 2^-57 for
// |f ln 2| <= 0.35), evaluated by Horner's rule; then scaled by 2^n.
double exactExp2(double x) noexcept {
    if (x != x) return x;
    if (x > 1000.0) x = 1000.0;
    if (x < -1000.0) x = -1000.0;
    auto n = static_cast<int32_t>(x);  // toward zero, so x - n is exact
    double f = x - n;
    if (f > 0.5) {
        f -= 1.0;
        ++n;
    } else if (f < -0.5) {
        f += 1.0;
        --n;
    }
    const double t = f * kLn2;
    double sum = kInverseFactorials.of[kTerms - 1];
    for (int k = kTerms - 2; k >= 0; --k) sum = sum * t + kInverseFactorials.of[k];
    return sum * powerOfTwo(n);
}

}  // namespace vorlix_effect
