// The words of a call a 32-bit x86 host makes on the stack.
#pragma once

#include <cstdint>
#include <cstring>

namespace plugin_test {

// A double goes on the stack as two words, the low one first.
inline uint32_t lowWord(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<uint32_t>(bits);
}
inline uint32_t highWord(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<uint32_t>(bits >> 32);
}

inline bool answer(uint32_t value) { return (value & 0xffu) != 0; }  // a bool comes back in AL

}  // namespace plugin_test
