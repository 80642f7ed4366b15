// What the boundary tests share: the libraries under test, loaded once, and
// small helpers for comparing samples bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host_instance.h"
#include "module_library.h"
#include "sample_reference.h"
#include "wire_layout.h"

namespace boundary {

using namespace vorlix_host;

inline const ModuleLibrary& vorlixLibrary() {
    static ModuleLibrary library(VORLIX_LIBRARY_PATH);
    EXPECT_TRUE(library.loaded()) << library.error();
    return library;
}

inline const ModuleLibrary& pinTestLibrary() {
    static ModuleLibrary library(VORLIX_PIN_TEST_LIBRARY_PATH);
    EXPECT_TRUE(library.loaded()) << library.error();
    return library;
}

template <typename Entry>
Entry exported(const ModuleLibrary& library, const char* name) {
    void* symbol = library.symbol(name);
    EXPECT_NE(symbol, nullptr) << name;
    Entry entry;
    std::memcpy(&entry, &symbol, sizeof entry);
    return entry;
}


constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A value no kernel produces from the inputs used here, to spot stray writes.
const float kSentinel = floatOf(0x7fcbadeeu);  // a quiet NaN with its own payload

// The saturator's pin positions as a host sees them after connectAudioPins.
constexpr size_t kSignal = 0;
constexpr size_t kThresh = 1;
constexpr size_t kOutput = 2;

}  // namespace boundary
