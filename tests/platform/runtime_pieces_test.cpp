// The DLL's own run-time pieces (windows_runtime/dll_runtime.cpp) in a DLL
// linked the same way: its entry runs the static initialisers once per
// load, fresh after every free, and new (std::nothrow) answers a block or
// null; and the plug-ins' mathematical functions (windows_math/dll_math.cpp)
// give the C library's answers: floor and round exactly, pow and log as this
// program's own (mingw-w64's) within a unit in the last place.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

class RuntimeProbe {
public:
    RuntimeProbe() : module_(LoadLibraryA(VORLIX_RUNTIME_PROBE_PATH)) {}
    ~RuntimeProbe() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    RuntimeProbe(const RuntimeProbe&) = delete;
    RuntimeProbe& operator=(const RuntimeProbe&) = delete;

    bool loaded() const { return module_ != nullptr; }
    template <typename Function>
    Function entry(const char* name) const {
        FARPROC address = GetProcAddress(module_, name);
        Function function = nullptr;
        static_assert(sizeof function == sizeof address, "entries are address-sized");
        __builtin_memcpy(&function, &address, sizeof function);
        return function;
    }

private:
    HMODULE module_;
};

TEST(RuntimePieces, StaticInitialisersRunOncePerLoad) {
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        RuntimeProbe probe;
        ASSERT_TRUE(probe.loaded()) << "error " << GetLastError();
        // A second handle to the loaded DLL runs nothing again.
        HMODULE again = LoadLibraryA(VORLIX_RUNTIME_PROBE_PATH);
        ASSERT_NE(again, nullptr);
        FreeLibrary(again);
        EXPECT_EQ(probe.entry<int (*)()>("probeInitialiserRuns")(), 1);
        EXPECT_EQ(probe.entry<DWORD (*)()>("probeProcessAtLoad")(), GetCurrentProcessId());
    }
}

TEST(RuntimePieces, NothrowNewAnswersABlockOrNull) {
    RuntimeProbe probe;
    ASSERT_TRUE(probe.loaded()) << "error " << GetLastError();
    const auto bytes = probe.entry<bool (*)(size_t)>("probeNewAndDelete");
    const auto doubles = probe.entry<bool (*)(size_t)>("probeNewArray");
    struct Case {
        size_t size;
        bool block;
    };
    // Zero bytes still give a block: malloc's null there would read as a
    // failure. Sizes past what the C heap gives, and element counts whose
    // size overflows, give null and no fault.
    const Case byteCases[] = {{0, true}, {1, true}, {1 << 20, true}, {SIZE_MAX - 64, false}, {SIZE_MAX, false}};
    for (const Case& c : byteCases) EXPECT_EQ(bytes(c.size), c.block) << c.size << " bytes";
    const Case arrayCases[] = {{0, true}, {1000, true}, {SIZE_MAX / 8 + 1, false}, {SIZE_MAX / 2, false}};
    for (const Case& c : arrayCases) EXPECT_EQ(doubles(c.size), c.block) << c.size << " doubles";
    EXPECT_EQ(probe.entry<int (*)()>("probeDerivedObject")(), 4);
}

uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(RuntimePieces, FloorAndRoundAreExactAndPowAndLogTheCLibrarys) {
    RuntimeProbe probe;
    ASSERT_TRUE(probe.loaded()) << "error " << GetLastError();
    const auto math = probe.entry<double (*)(int, double, double)>("probeMath");
    const double inf = std::numeric_limits<double>::infinity();
    const double whole = 4503599627370496.0;  // 2^52: every double from here on is whole
    const double justBelowHalf = 0.49999999999999994;
    // x, floor(x), round(x) (halves away from zero), written out: mingw-w64's
    // own x64 round gives 1 for the double just below 1/2.
    const double cases[][3] = {
        {0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0}, {0.5, 0.0, 1.0}, {-0.5, -1.0, -1.0}, {1.5, 1.0, 2.0},
        {-1.5, -2.0, -2.0}, {2.5, 2.0, 3.0}, {-2.5, -3.0, -3.0}, {justBelowHalf, 0.0, 0.0},
        {-justBelowHalf, -1.0, -0.0}, {1e-300, 0.0, 0.0}, {-1e-300, -1.0, -0.0},
        {2.9999999999999996, 2.0, 3.0}, {-7.25, -8.0, -7.0}, {whole - 0.5, whole - 1.0, whole},
        {-(whole - 0.5), -whole, -whole}, {whole, whole, whole}, {1e300, 1e300, 1e300},
        {-1e300, -1e300, -1e300}, {inf, inf, inf}, {-inf, -inf, -inf}};
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(math(0, c[0], 0)), bitsOf(c[1])) << "floor " << c[0];
        EXPECT_EQ(bitsOf(math(1, c[0], 0)), bitsOf(c[2])) << "round " << c[0];
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(math(0, nan, 0)));
    EXPECT_TRUE(std::isnan(math(1, nan, 0)));
    // Exact where the answer is a double; within a unit in the last place
    // (msvcrt.dll's against mingw-w64's) elsewhere.
    EXPECT_EQ(math(2, 2.0, 10.0), 1024.0);
    EXPECT_EQ(math(2, 1000.0, 0.0), 1.0);
    EXPECT_EQ(math(2, 1000.0, 1.0), 1000.0);
    EXPECT_EQ(math(3, 1.0, 0), 0.0);
    struct Pair {
        double x, y;
    };
    const Pair powers[] = {{1000.0, 0.5}, {1000.0, 0.25}, {1000.0, 0.7}, {1000.0, 1e-9}, {1.5, 3.3}};
    for (const Pair& p : powers) {
        const double want = std::pow(p.x, p.y);
        EXPECT_LE(std::fabs(math(2, p.x, p.y) - want), std::fabs(want) * 2.3e-16) << p.x << "^" << p.y;
    }
    for (double x : {1000.0, 2.0, 0.01, 10.0, 0.5, 3.7}) {
        const double want = std::log(x);
        EXPECT_LE(std::fabs(math(3, x, 0) - want), std::fabs(want) * 2.3e-16) << "log " << x;
    }
}

}  // namespace
