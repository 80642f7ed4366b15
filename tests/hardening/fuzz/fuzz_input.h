// What both fuzz targets share: reading values from the fuzz input, and
// stopping on the first mismatch (libFuzzer keeps the input as a crash file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, long long detail = 0) {
    std::fprintf(stderr, "MISMATCH: %s (%lld)\n", what, detail);
    std::abort();
}

inline void check(bool ok, const char* what, long long detail = 0) {
    if (!ok) fail(what, detail);
}

// Reads the fuzz input front to back, little-endian; past its end every
// read gives 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() {
        const uint8_t low = byte();
        const uint8_t high = byte();
        return static_cast<uint16_t>(low | (high << 8));
    }
    uint32_t u32() {
        const uint32_t low = u16();
        const uint32_t high = u16();
        return low | (high << 16);
    }
    int32_t i32() {
        const uint32_t u = u32();
        int32_t v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    float rawFloat() {
        const uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    // Mostly small values from `low` up, sometimes any.
    int32_t smallOrAny(int32_t low, int32_t span) {
        const uint8_t b = byte();
        return b < 224 ? low + static_cast<int32_t>(b % span) : i32();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace fuzz
