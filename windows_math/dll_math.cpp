// The C library's mathematical functions that a plug-in's code may call
// (the adapter's logarithmic scale: pow, log, floor, round; the VST3
// plug-in also runs it on the audio thread, once for each automation
// point), for a Windows DLL that links no C runtime
// (cmake/WindowsPlugin.cmake).
// mingw-w64's import library for msvcrt.dll leaves these names to its own
// static library, which such a DLL does not link (log10 and the like it does
// give): here pow and log are msvcrt.dll's own, called through its import
// slots, and floor and round, exact, are a few lines. One object of a static
// library: a plug-in that calls none of them takes none, and imports nothing
// for them.
#include <cmath>
#include <cstdint>

#if defined(__i386__)
#define VORLIX_IMPORT_SLOT(name) "__imp__" name
#else
#define VORLIX_IMPORT_SLOT(name) "__imp_" name
#endif

using Binary = double (*)(double, double);
using Unary = double (*)(double);
extern "C" Binary msvcrtPow __asm__(VORLIX_IMPORT_SLOT("pow"));
extern "C" Unary msvcrtLog __asm__(VORLIX_IMPORT_SLOT("log"));

namespace {

constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every double is whole

// x toward zero, for |x| < 2^52.
double truncated(double x) { return static_cast<double>(static_cast<int64_t>(x)); }

}  // namespace

extern "C" {

double pow(double x, double y) { return msvcrtPow(x, y); }
double log(double x) { return msvcrtLog(x); }

double floor(double x) {
    if (!(std::fabs(x) < kWhole)) return x;  // whole already, infinite or NaN
    double t = truncated(x);
    if (t > x) t -= 1.0;
    return std::copysign(t, x);  // -0 stays -0
}

// Halves away from zero.
double round(double x) {
    if (!(std::fabs(x) < kWhole)) return x;
    double t = truncated(x);
    const double rest = x - t;  // exact
    if (rest >= 0.5) t += 1.0;
    if (rest <= -0.5) t -= 1.0;
    return std::copysign(t, x);
}
}
