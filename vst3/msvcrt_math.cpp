// The C library's mathematics that the logarithmic scale needs
// (plugin_adapter/threshold_parameter.h), for the Windows plug-in, which
// links no C library beyond msvcrt.dll. mingw-w64's import library offers
// log, pow and floor of msvcrt.dll only by their import slots (its own
// library replaces them), and msvcrt.dll has no round at all: these take
// the first three from msvcrt.dll through their slots, as a dllimport call
// does, and write round out. Windows builds only.
//
// None of them is called with an argument that sets errno (a threshold
// held to its range, a position inside 0..1), so msvcrt keeps no per-thread
// data for them: the audio thread's calls take no lock and allocate nothing.
#include <cstdint>

#if defined(_WIN64)
#define VORLIX_IMPORT_SLOT(name) "__imp_" #name
#else
#define VORLIX_IMPORT_SLOT(name) "__imp__" #name  // x86 C names carry an underscore
#endif

extern "C" {

extern double (*const vorlix_msvcrt_log)(double) __asm__(VORLIX_IMPORT_SLOT(log));
extern double (*const vorlix_msvcrt_pow)(double, double) __asm__(VORLIX_IMPORT_SLOT(pow));
extern double (*const vorlix_msvcrt_floor)(double) __asm__(VORLIX_IMPORT_SLOT(floor));

double log(double x) { return vorlix_msvcrt_log(x); }
double pow(double x, double y) { return vorlix_msvcrt_pow(x, y); }
double floor(double x) { return vorlix_msvcrt_floor(x); }

// Halves away from zero, as C's round: the integer part cut off exactly
// (every double of 2^52 or more is an integer already), then the fraction
// looked at; a zero result keeps the argument's sign.
double round(double x) {
    const double large = 4503599627370496.0;  // 2^52
    if (!(x < large && x > -large)) return x;  // integral, infinite or NaN
    double whole = static_cast<double>(static_cast<int64_t>(x));
    const double fraction = x - whole;  // exact
    if (fraction >= 0.5) whole += 1.0;
    if (fraction <= -0.5) whole -= 1.0;
    return whole == 0.0 ? x * 0.0 : whole;
}

}  // extern "C"
