// The sizes of successive processing calls: all the same, or drawn anew for
// every call from 1 to the maximum with a seeded generator, so a run can be
// repeated.
#pragma once

#include <cstdint>
#include <random>

namespace vorlix_tool {

class BlockSizes {
public:
    BlockSizes(int32_t maximum, bool random, uint32_t seed) : maximum_(maximum), random_(random), generator_(seed) {}

    // The next call's size, never more than `remaining` (when positive).
    int32_t next(int64_t remaining) {
        int32_t size = maximum_;
        if (random_) size = std::uniform_int_distribution<int32_t>(1, maximum_)(generator_);
        if (remaining > 0 && size > remaining) size = static_cast<int32_t>(remaining);
        return size;
    }
    int32_t maximum() const { return maximum_; }

private:
    int32_t maximum_;
    bool random_;
    std::mt19937 generator_;
};

}  // namespace vorlix_tool
