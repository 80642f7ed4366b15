// A DLL linked as vorlix.dll is, with no runtime but
// windows_runtime/dll_runtime.cpp, that shows the pieces of that file at
// work: its static initialisers, and new (std::nothrow) and delete, of
// arrays and of a polymorphic object; and the mathematical functions of
// windows_math/dll_math.cpp, as a plug-in links them.
#include <windows.h>

#include <cmath>
#include <cstddef>
#include <new>

namespace {

int initialiserRuns = 0;

struct Shape {
    virtual ~Shape() = default;
    virtual int corners() const { return 0; }
};
struct Square : Shape {
    int corners() const override { return 4; }
    double side = 1.0;
};

// Dynamically initialised: the compiler cannot fold a call to the system.
const DWORD processAtLoad = (++initialiserRuns, GetCurrentProcessId());

}  // namespace

extern "C" {

// How often the initialiser ran in this load of the DLL, and what it found.
__declspec(dllexport) int probeInitialiserRuns() { return initialiserRuns; }
__declspec(dllexport) DWORD probeProcessAtLoad() { return processAtLoad; }

// One allocation of `size` bytes, or of `count` 8-byte elements, and its
// release: whether the allocation answered a block. Then a derived object
// deleted through its base: its corners, or -1 if none was made.
__declspec(dllexport) bool probeNewAndDelete(size_t size) {
    char* block = new (std::nothrow) char[size];
    if (block == nullptr) return false;
    delete[] block;
    return true;
}
__declspec(dllexport) bool probeNewArray(size_t count) {
    double* block = new (std::nothrow) double[count];
    if (block == nullptr) return false;
    delete[] block;
    return true;
}
__declspec(dllexport) int probeDerivedObject() {
    Shape* shape = new (std::nothrow) Square;
    if (shape == nullptr) return -1;
    const int corners = shape->corners();
    delete shape;
    return corners;
}

// floor, round, pow or log (by `which`: 0 to 3) of x (and y), as the DLL
// computes them.
__declspec(dllexport) double probeMath(int which, double x, double y) {
    switch (which) {
        case 0: return std::floor(x);
        case 1: return std::round(x);
        case 2: return std::pow(x, y);
        default: return std::log(x);
    }
}
}
