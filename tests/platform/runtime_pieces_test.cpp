// The DLL's own run-time pieces (plugin/dll_runtime.cpp) in a DLL linked
// the same way: its entry runs the static initialisers once per load, fresh
// after every free, and new (std::nothrow) answers a block or null.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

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

}  // namespace
